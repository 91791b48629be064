#pragma once

#include <algorithm>
#include <chrono>

// Where the song's next step lies. A step that ends within a small allowance
// of its deadline keeps the grid, so the clock's own jitter never adds up. A
// step that ends later than that (it waited for a lock, the disk or a busy
// machine) moves the grid: the next step comes one whole period after the
// late one ended. The steps held back then follow at the song's own pace,
// never in a burst, and none is skipped.
namespace song_grid {

// A few times the clock's own jitter, and well below the gap a listener
// hears as a stumble.
constexpr std::chrono::nanoseconds LateAllowance(std::chrono::nanoseconds period) {
    return std::min<std::chrono::nanoseconds>(std::chrono::milliseconds(5), period / 10);
}

} // namespace song_grid

template <class TimePoint>
TimePoint NextStepDeadline(TimePoint deadline, TimePoint stepEnded, std::chrono::nanoseconds period) {
    if (stepEnded - deadline > song_grid::LateAllowance(period)) return stepEnded + period;
    return deadline + period;
}
