/*
 * Start makes a fresh PreciseWait and a thread running Run. Run steps on the SongGrid's deadlines
 * until Stop, a false step or an interrupted wait. Stop clears running and, unless it is called on
 * the clock thread, Join interrupts the wait and joins.
 */
#include "SongClock.h"

#include "SongGrid.h"

#include <utility>

SongClock::SongClock(Step step, std::chrono::nanoseconds period) : step(std::move(step)), period(period) {}

SongClock::~SongClock() { Stop(); }

void SongClock::Start() {
    Stop();
    const TimePoint start = std::chrono::steady_clock::now();
    wait = std::make_unique<PreciseWait>();
    running = true;
    thread = std::thread(&SongClock::Run, this, start, period, std::ref(*wait));
}

void SongClock::Stop() {
    running = false;
    // Joining from the step would wait on its own thread, so there it only marks the run to end.
    if (std::this_thread::get_id() == clockThread.load()) return;
    Join();
}

void SongClock::Join() {
    if (!thread.joinable()) return;
    wait->Interrupt();
    thread.join();
    wait.reset();
}

void SongClock::Run(TimePoint start, std::chrono::nanoseconds interval, PreciseWait& waiter) {
    clockThread = std::this_thread::get_id();
    waiter.BeginFineWaits();
    SongGrid<TimePoint> grid(start + interval, interval);
    while (running) {
        if (!waiter.Until(grid.Deadline()) || !running) break;
        if (deadlineWatch) deadlineWatch(grid.Deadline());
        if (!step()) break;
        grid.StepEnded(std::chrono::steady_clock::now());
    }
    running = false;
    // The timer resolution goes back as soon as the song ends, not when the
    // window next starts or stops the clock.
    waiter.EndFineWaits();
    clockThread = std::thread::id();
}
