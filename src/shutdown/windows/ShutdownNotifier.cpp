#include "ShutdownNotifier.h"

#include <QWinEventNotifier>

// The handle is an event the console's handler sets.
QObject* WatchShutdownRequests(std::intptr_t handle, std::function<void()> onFired, QObject* parent) {
    auto* notifier = new QWinEventNotifier(reinterpret_cast<Qt::HANDLE>(handle), parent);
    QObject::connect(notifier, &QWinEventNotifier::activated, parent, [onFired = std::move(onFired)] { onFired(); });
    return notifier;
}
