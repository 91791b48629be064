#pragma once

#include <QObject>

#include <cstdint>
#include <functional>

// Calls `onFired` on the window's thread whenever `handle`, as
// shutdown_requests::Install gives it, fires. Owned by `parent`.
QObject* WatchShutdownRequests(std::intptr_t handle, std::function<void()> onFired, QObject* parent);
