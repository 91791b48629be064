#pragma once

#include <algorithm>
#include <chrono>

// Where the song's next step lies. A step that ends within a small allowance
// of its deadline keeps the grid, so the clock's own jitter never adds up. A
// step that ends later than that (it waited for a lock, the disk or a busy
// machine) moves the grid by no more than it must: the next step comes one
// period less the allowance after the late one ended. The steps held back
// then follow at the song's own pace, never in a burst, none is skipped, and
// a step that is only a little late moves the rest of the song only a little.
namespace song_grid {

// A few times the clock's own jitter, and well below the gap a listener
// hears as a stumble: no two steps lie closer than the period less this.
constexpr std::chrono::nanoseconds LateAllowance(std::chrono::nanoseconds period) {
    return std::min<std::chrono::nanoseconds>(std::chrono::milliseconds(10), period / 10);
}

} // namespace song_grid

template <class TimePoint>
TimePoint NextStepDeadline(TimePoint deadline, TimePoint stepEnded, std::chrono::nanoseconds period) {
    return std::max<TimePoint>(deadline + period, stepEnded + period - song_grid::LateAllowance(period));
}
