#pragma once

#include <QObject>

#include <functional>

// Calls handed from any thread to the thread its owner lives on, run there
// from the event loop; those still waiting when the owner goes are dropped
// with it. Qt orders each hand-over before its call with locks of its own,
// which ThreadSanitizer cannot see (Qt is not built with it): the order is
// told to it as well (ThreadOrder.h), so that it still sees every race of
// the code around the call.
class PostedCalls : public QObject {
public:
    explicit PostedCalls(QObject* owner);
    void Post(std::function<void()> call);

protected:
    bool event(QEvent* event) override;
};
