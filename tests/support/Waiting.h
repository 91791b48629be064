#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// Waiting in tests: for something outside the test (a server, a port, a
// stream) by asking again every 10 ms, and for a test double's state by
// its condition variable.

// Polls `condition` until it holds; false once `timeout` has passed.
inline bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// State shared between a test and the threads of a test double: change it
// with Set, wait for it with WaitUntil (both under `mutex`).
struct WatchedState {
    std::mutex mutex;
    std::condition_variable changed;

    template <class Change> void Set(Change change) {
        std::lock_guard lock(mutex);
        change();
        changed.notify_all();
    }
    // Waits until `done` holds (checked under the lock); false after `timeout`.
    template <class Done> bool WaitUntil(Done done, std::chrono::milliseconds timeout) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, timeout, [&] { return done(); });
    }
};
