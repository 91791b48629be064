#include "SongClock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using TimePoint = SongClock::TimePoint;

// Records each deadline the clock announces; the step stops after `steps`.
struct Recorder {
    std::mutex lock;
    std::vector<TimePoint> deadlines;
    std::atomic<int> steps = 0;
    int stopAfter = 0;
    std::atomic<bool> done = false;

    bool Step() {
        const bool goOn = ++steps < stopAfter;
        if (!goOn) done = true;
        return goOn;
    }
    void Watch(TimePoint deadline) {
        const std::lock_guard guard(lock);
        deadlines.push_back(deadline);
    }
};

void WaitFor(const std::atomic<bool>& flag) {
    while (!flag) std::this_thread::sleep_for(1ms);
}

TEST(SongClockTest, DeadlinesLieOnOneGridFromTheStartWhateverTheStepsTake) {
    Recorder recorder;
    recorder.stopAfter = 12;
    SongClock clock([&] {
        // Every third step overruns its period: the grid must not move.
        if (recorder.steps % 3 == 2) std::this_thread::sleep_for(7ms);
        return recorder.Step();
    }, 5ms);
    clock.SetDeadlineWatch([&](TimePoint deadline) { recorder.Watch(deadline); });

    const TimePoint before = std::chrono::steady_clock::now();
    clock.Start();
    const TimePoint after = std::chrono::steady_clock::now();
    WaitFor(recorder.done);
    clock.Stop();

    ASSERT_EQ(recorder.deadlines.size(), 12u);
    // The first step comes one period after the start, not at once.
    EXPECT_GE(recorder.deadlines[0], before + 5ms);
    EXPECT_LE(recorder.deadlines[0], after + 5ms);
    for (std::size_t n = 1; n < recorder.deadlines.size(); ++n)
        EXPECT_EQ(recorder.deadlines[n] - recorder.deadlines[0], n * 5ms) << "step " << n;
    EXPECT_FALSE(clock.Running());
}

TEST(SongClockTest, StopEndsTheRunAtOnceAndStartBeginsAfresh) {
    std::atomic<int> steps = 0;
    SongClock clock([&] { ++steps; return true; }, 1ms);
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        const int before = steps;
        clock.Start();
        EXPECT_TRUE(clock.Running());
        while (steps < before + 3) std::this_thread::sleep_for(1ms);
        clock.Stop();
        EXPECT_FALSE(clock.Running());
        const int stopped = steps;
        std::this_thread::sleep_for(10ms);
        EXPECT_EQ(steps, stopped) << "a step after Stop returned";
    }
}

TEST(SongClockTest, AStopFromTheStepItselfEndsTheRunAfterThatStep) {
    std::atomic<int> steps = 0;
    std::atomic<bool> stopped = false;
    SongClock* self = nullptr;
    SongClock clock([&] {
        if (++steps == 2) {
            self->Stop();
            stopped = true;
        }
        return true;
    }, 1ms);
    self = &clock;
    clock.Start();
    WaitFor(stopped);
    std::this_thread::sleep_for(10ms);
    EXPECT_EQ(steps, 2);
    EXPECT_FALSE(clock.Running());
    // A later Start still works: the finished thread is joined first.
    clock.Start();
    while (steps < 3) std::this_thread::sleep_for(1ms);
    clock.Stop();
}

TEST(SongClockTest, AStopWhileWaitingForALongPeriodDoesNotWaitItOut) {
    std::atomic<int> steps = 0;
    SongClock clock([&] { ++steps; return true; }, 1h);
    clock.Start();
    clock.Stop(); // would hang the test for an hour if the wait were not woken
    EXPECT_EQ(steps, 0);
}

} // namespace
