#pragma once

#include <algorithm>
#include <chrono>

// Where the song's next step lies. The song keeps one grid, t0 + n x period,
// so its tempo stays exact. A step that ends within a small allowance of its
// deadline leaves the next one on the grid, so the clock's own jitter never
// adds up. A step that ends later than that (the system woke it late, it
// waited for a lock or the disk) never lets the next one come sooner than a
// period less the allowance after it ended: the steps behind follow at that
// shortest gap until they are back on the grid, never in a burst, none
// skipped. Only a stall that leaves the song more than a period behind its
// grid moves the grid for good, to a period less the allowance after it.
namespace song_grid {

// A few times the clock's own jitter, and well below the gap a listener
// hears as a stumble: no two steps lie closer than the period less this.
constexpr std::chrono::nanoseconds LateAllowance(std::chrono::nanoseconds period) {
    return std::min<std::chrono::nanoseconds>(std::chrono::milliseconds(10), period / 10);
}

} // namespace song_grid

template <class TimePoint>
class SongGrid {
public:
    // The first step is due at `first`, which is on the grid.
    SongGrid(TimePoint first, std::chrono::nanoseconds period) : gridPoint(first), deadline(first), period(period) {}

    // When the next step is due.
    TimePoint Deadline() const { return deadline; }
    // Where the grid puts it: earlier than Deadline while the song catches up.
    TimePoint GridPoint() const { return gridPoint; }

    // The step due at Deadline ended at `ended`: the next one is due a period
    // on, or later as the shortest gap asks.
    void StepEnded(TimePoint ended) {
        const TimePoint soonest = ended + period - song_grid::LateAllowance(period);
        if (ended - gridPoint > period) {
            gridPoint = soonest;
        } else {
            gridPoint += period;
        }
        deadline = std::max(gridPoint, soonest);
    }

private:
    TimePoint gridPoint;
    TimePoint deadline;
    std::chrono::nanoseconds period;
};
