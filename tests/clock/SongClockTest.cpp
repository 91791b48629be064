#include "SongClock.h"
#include "SongGrid.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using TimePoint = SongClock::TimePoint;

void WaitFor(const std::atomic<bool>& flag) {
    while (!flag) std::this_thread::sleep_for(1ms);
}

TEST(SongClockTest, ALateStepMovesTheGridAndAnOnTimeOneKeepsIt) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline{10s};
    constexpr std::chrono::nanoseconds period = 150ms;
    const struct {
        const char* name;
        std::chrono::nanoseconds endedAfterDeadline;
        Clock::time_point next;
    } cases[] = {
        {"at once", 0ms, deadline + 150ms},
        {"within the allowance", 10ms, deadline + 150ms},
        {"just past it: the grid moves by the excess only", 10ms + 1ns, deadline + 150ms + 1ns},
        {"less than a period late", 100ms, deadline + 240ms},
        {"several periods late", 400ms, deadline + 540ms},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NextStepDeadline(deadline, deadline + c.endedAfterDeadline, period), c.next);
    }
    // A short period gets a proportionally short allowance.
    EXPECT_EQ(NextStepDeadline(deadline, deadline + 1ms, 5ms), deadline + 5500us);
    EXPECT_EQ(NextStepDeadline(deadline, deadline + 400us, 5ms), deadline + 5ms);
}

TEST(SongClockTest, AfterAStallTheStepsFollowOnePeriodApartAndNoneIsSkipped) {
    constexpr auto period = 150ms;
    constexpr int stalledStep = 2;
    constexpr int stepCount = 6;
    std::mutex lock;
    std::vector<TimePoint> begins, ends, deadlines;
    std::atomic<bool> done = false;
    SongClock clock([&] {
        const TimePoint begin = std::chrono::steady_clock::now();
        // As a step that waits 400 ms for a lock held by a program change.
        if (begins.size() == stalledStep) std::this_thread::sleep_for(400ms);
        const std::lock_guard guard(lock);
        begins.push_back(begin);
        ends.push_back(std::chrono::steady_clock::now());
        if (ends.size() < stepCount) return true;
        done = true;
        return false;
    }, period);
    clock.SetDeadlineWatch([&](TimePoint deadline) {
        const std::lock_guard guard(lock);
        deadlines.push_back(deadline);
    });
    clock.Start();
    WaitFor(done);
    clock.Stop();

    const std::lock_guard guard(lock);
    ASSERT_EQ(ends.size(), std::size_t{stepCount}) << "a step was skipped or repeated";
    ASSERT_EQ(deadlines.size(), std::size_t{stepCount});
    const auto allowance = song_grid::LateAllowance(period);
    for (std::size_t n = 0; n < deadlines.size(); ++n) {
        SCOPED_TRACE(n);
        EXPECT_GE(begins[n], deadlines[n]) << "a step before its deadline";
        if (n == 0) continue;
        EXPECT_GT(deadlines[n], deadlines[n - 1]);
        // Never back to back: each step begins a period after the last ended,
        // less the allowance an on-time step may use.
        EXPECT_GE(begins[n] - ends[n - 1], period - allowance);
    }
    // The step after the stall left the old grid instead of catching up.
    EXPECT_GE(deadlines[stalledStep + 1], ends[stalledStep] + period - allowance);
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
