#pragma once

#include "MidiPlatform.h"

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// Stands in for the window's event loop: tasks posted from any thread run
// when the test pumps.
class OwnerLoop {
public:
    PostToOwner Poster() {
        return [this](std::function<void()> task) {
            std::lock_guard lock(mutex);
            tasks.push_back(std::move(task));
        };
    }

    // Runs posted tasks until `done` holds or `timeout` passes.
    bool PumpUntil(const std::function<bool()>& done,
                   std::chrono::milliseconds timeout = std::chrono::milliseconds(5000)) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!done()) {
            if (std::chrono::steady_clock::now() >= deadline) return false;
            std::deque<std::function<void()>> ready;
            {
                std::lock_guard lock(mutex);
                ready.swap(tasks);
            }
            for (auto& task : ready) task();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

private:
    std::mutex mutex;
    std::deque<std::function<void()>> tasks;
};

// A clock the test moves by hand: the age of messages sent while a device
// opens is read from it.
class FakeClock {
public:
    std::function<std::chrono::steady_clock::time_point()> Reader() {
        return [this] { return std::chrono::steady_clock::time_point(std::chrono::milliseconds(ms.load())); };
    }
    void Advance(std::chrono::milliseconds by) { ms += by.count(); }

private:
    std::atomic<long long> ms{1'000'000};
};
