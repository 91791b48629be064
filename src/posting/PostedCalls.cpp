#include "PostedCalls.h"

#include "ThreadOrder.h"

#include <QCoreApplication>
#include <QEvent>

namespace {

const QEvent::Type PostedCallType = static_cast<QEvent::Type>(QEvent::registerEventType());

// Qt deletes the event on the owner's thread, after the call or unrun when
// the owner goes: either way what the posting thread wrote is ordered first.
struct PostedCall : QEvent {
    explicit PostedCall(std::function<void()> call) : QEvent(PostedCallType), call(std::move(call)) {}
    ~PostedCall() override { thread_order::Received(this); }
    std::function<void()> call;
};

} // namespace

PostedCalls::PostedCalls(QObject* owner) : QObject(owner) {}

void PostedCalls::Post(std::function<void()> call) {
    struct Delivery {
        PostedCalls* to;
        PostedCall* posted;
    } delivery{this, new PostedCall(std::move(call))};
    thread_order::Published(delivery.posted);
    thread_order::HandOver(
        [](void* data) {
            auto* d = static_cast<Delivery*>(data);
            QCoreApplication::postEvent(d->to, d->posted);
        },
        &delivery);
}

bool PostedCalls::event(QEvent* event) {
    if (event->type() != PostedCallType) return QObject::event(event);
    auto* posted = static_cast<PostedCall*>(event);
    thread_order::Received(posted);
    posted->call();
    return true;
}
