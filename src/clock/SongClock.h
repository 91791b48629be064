#pragma once

#include "PreciseWait.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

// Calls a step on a thread of its own at t0 + n x period (n = 1, 2, ...), t0
// being the moment of Start, until the step returns false or Stop is called.
// The deadlines are absolute, so small delays never add up; after a step that
// ends clearly late (a late wake, a lock, the machine) the steps it held back
// follow a little closer than a period apart, never in a burst, until they
// are back on the grid; only a stall of more than a period moves the grid
// (see SongGrid.h). The window's thread starts and stops it; nothing the window
// does (paints, popups, boxes) moves a step.
class SongClock {
public:
    using Step = std::function<bool()>;
    using TimePoint = std::chrono::steady_clock::time_point;
    // Told of every deadline just before its step runs (benchmarks).
    using DeadlineWatch = std::function<void(TimePoint deadline)>;

    SongClock(Step step, std::chrono::nanoseconds period);
    ~SongClock();
    SongClock(const SongClock&) = delete;
    SongClock& operator=(const SongClock&) = delete;

    // Starts afresh, ending a run still going first.
    void Start();
    // Ends the run at once: no step begins after it returns. From the
    // clock's own step it only marks the run to end after that step.
    void Stop();
    bool Running() const { return running; }

    // Both take effect at the next Start.
    void SetPeriod(std::chrono::nanoseconds value) { period = value; }
    void SetDeadlineWatch(DeadlineWatch watch) { deadlineWatch = std::move(watch); }

private:
    void Run(TimePoint start, std::chrono::nanoseconds interval, PreciseWait& wait);
    void Join();

    Step step;
    std::chrono::nanoseconds period;
    DeadlineWatch deadlineWatch;
    std::atomic<bool> running = false;
    std::atomic<std::thread::id> clockThread;
    std::unique_ptr<PreciseWait> wait;
    std::thread thread;
};
