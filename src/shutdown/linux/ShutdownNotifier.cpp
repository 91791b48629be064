#include "ShutdownNotifier.h"

#include <QSocketNotifier>

// The handle is the reading end of the signals' self-pipe.
QObject* WatchShutdownRequests(std::intptr_t handle, std::function<void()> onFired, QObject* parent) {
    auto* notifier = new QSocketNotifier(static_cast<qintptr>(handle), QSocketNotifier::Read, parent);
    QObject::connect(notifier, &QSocketNotifier::activated, parent, [onFired = std::move(onFired)] { onFired(); });
    return notifier;
}
