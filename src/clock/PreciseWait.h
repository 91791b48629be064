#pragma once

#include <chrono>
#include <memory>

// Sleeps a thread until an absolute moment of the steady clock, as closely as
// the system allows, and wakes it early on request. Each system has its own
// (linux/, windows/).
class PreciseWait {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    PreciseWait();
    ~PreciseWait();
    PreciseWait(const PreciseWait&) = delete;
    PreciseWait& operator=(const PreciseWait&) = delete;

    // Called by the waiting thread around a run of waits: the thread asks for
    // a priority that wakes it ahead of others where it may, and a system
    // whose sleeps are coarse raises its timer resolution only between the two.
    void BeginFineWaits();
    void EndFineWaits();

    // Returns true at `deadline`, false at once or as soon as Interrupt has
    // been called (from any thread).
    bool Until(TimePoint deadline);
    void Interrupt();

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};
