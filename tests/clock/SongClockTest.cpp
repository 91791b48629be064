#include "SongClock.h"
#include "SongGrid.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using TimePoint = SongClock::TimePoint;

void WaitFor(const std::atomic<bool>& flag) {
    while (!flag) std::this_thread::sleep_for(1ms);
}

TEST(SongClockTest, ALateStepIsMadeUpAtTheShortestGapAndOnlyAStallMovesTheGrid) {
    using Clock = std::chrono::steady_clock;
    using ms = std::chrono::duration<double, std::milli>;
    const Clock::time_point first{10s};
    constexpr std::chrono::nanoseconds period = 150ms;
    // Each step ends late by the given ms past its own deadline (later steps
    // on time); the deadlines that follow, in ms after the first step's.
    const struct {
        const char* name;
        std::vector<double> late;
        std::vector<double> next;
    } cases[] = {
        {"on time", {0}, {150, 300, 450}},
        {"within the allowance", {10}, {150, 300, 450}},
        {"a late wake of Wine's timer: back on the grid at once", {14.1}, {154.1, 300, 450}},
        {"less than a period: 140 ms gaps until back", {30}, {170, 310, 450, 600, 750}},
        {"exactly a period: still made up", {150}, {290, 430, 570}},
        {"more than a period: the grid moves for good", {400}, {540, 690, 840}},
        {"late again while making up, within a period of the grid", {100, 20}, {240, 400, 540, 680}},
        {"two late steps leave it more than a period behind", {100, 80}, {240, 460, 610, 760}},
        {"a step ending early keeps the grid", {-5}, {150, 300}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SongGrid<Clock::time_point> grid(first, period);
        for (std::size_t n = 0; n < c.next.size(); ++n) {
            SCOPED_TRACE(n);
            const double late = n < c.late.size() ? c.late[n] : 0;
            grid.StepEnded(grid.Deadline() + std::chrono::duration_cast<Clock::duration>(ms(late)));
            EXPECT_DOUBLE_EQ(ms(grid.Deadline() - first).count(), c.next[n]);
        }
    }
    // A short period gets a proportionally short allowance.
    SongGrid<Clock::time_point> shortGrid(first, 5ms);
    shortGrid.StepEnded(first + 1ms);
    EXPECT_EQ(shortGrid.Deadline(), first + 5500us);
    shortGrid.StepEnded(shortGrid.Deadline());
    EXPECT_EQ(shortGrid.Deadline(), first + 10ms);
    shortGrid.StepEnded(first + 10ms + 400us);
    EXPECT_EQ(shortGrid.Deadline(), first + 15ms);
}

// The deadlines a clock told of while each of its steps ran, the moments the
// steps began and ended.
struct StepLog {
    std::mutex lock;
    std::vector<TimePoint> begins, ends, deadlines;
    std::atomic<bool> done = false;
};

// Runs `stepCount` steps, one period apart; `hold` is told each step's number
// and may keep it waiting.
void RunSteps(StepLog& log, std::chrono::nanoseconds period, std::size_t stepCount,
              const std::function<void(std::size_t)>& hold) {
    SongClock clock([&] {
        const TimePoint begin = std::chrono::steady_clock::now();
        std::size_t step = 0;
        {
            const std::lock_guard guard(log.lock);
            step = log.begins.size();
        }
        hold(step);
        const std::lock_guard guard(log.lock);
        log.begins.push_back(begin);
        log.ends.push_back(std::chrono::steady_clock::now());
        if (log.ends.size() < stepCount) return true;
        log.done = true;
        return false;
    }, period);
    clock.SetDeadlineWatch([&](TimePoint deadline) {
        const std::lock_guard guard(log.lock);
        log.deadlines.push_back(deadline);
    });
    clock.Start();
    WaitFor(log.done);
    clock.Stop();
}

TEST(SongClockTest, AStepLateByLessThanAPeriodIsMadeUpAndTheSongEndsOnItsGrid) {
    constexpr auto period = 150ms;
    constexpr std::size_t lateStep = 1;
    constexpr std::size_t stepCount = 12;
    StepLog log;
    RunSteps(log, period, stepCount, [](std::size_t step) {
        if (step == lateStep) std::this_thread::sleep_for(60ms);
    });

    const std::lock_guard guard(log.lock);
    ASSERT_EQ(log.deadlines.size(), stepCount);
    const auto allowance = song_grid::LateAllowance(period);
    for (std::size_t n = 1; n < stepCount; ++n) {
        SCOPED_TRACE(n);
        EXPECT_GE(log.begins[n] - log.ends[n - 1], period - allowance) << "steps too close";
    }
    EXPECT_GT(log.deadlines[lateStep + 1] - log.deadlines[0], (lateStep + 1) * period) << "not held back";
    // Made up at 10 ms a step within six steps: the tempo did not change.
    EXPECT_EQ(log.deadlines.back() - log.deadlines.front(), (stepCount - 1) * period);
}

TEST(SongClockTest, AfterAStallTheStepsFollowOnePeriodApartAndNoneIsSkipped) {
    constexpr auto period = 150ms;
    constexpr std::size_t stalledStep = 2;
    constexpr std::size_t stepCount = 6;
    StepLog log;
    // As a step that waits 400 ms for a lock held by a program change.
    RunSteps(log, period, stepCount, [](std::size_t step) {
        if (step == stalledStep) std::this_thread::sleep_for(400ms);
    });

    const std::lock_guard guard(log.lock);
    ASSERT_EQ(log.ends.size(), stepCount) << "a step was skipped or repeated";
    ASSERT_EQ(log.deadlines.size(), stepCount);
    const auto allowance = song_grid::LateAllowance(period);
    for (std::size_t n = 0; n < stepCount; ++n) {
        SCOPED_TRACE(n);
        EXPECT_GE(log.begins[n], log.deadlines[n]) << "a step before its deadline";
        if (n == 0) continue;
        EXPECT_GT(log.deadlines[n], log.deadlines[n - 1]);
        // Never back to back: each step begins a period after the last ended,
        // less the allowance an on-time step may use.
        EXPECT_GE(log.begins[n] - log.ends[n - 1], period - allowance);
    }
    // The step after the stall left the old grid instead of catching up, and
    // the ones after it keep the new grid.
    EXPECT_GE(log.deadlines[stalledStep + 1], log.ends[stalledStep] + period - allowance);
    EXPECT_EQ(log.deadlines.back() - log.deadlines[stalledStep + 1], (stepCount - stalledStep - 2) * period);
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
