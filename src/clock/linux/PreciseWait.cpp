#include "PreciseWait.h"

#include <condition_variable>
#include <mutex>

#include <time.h>

namespace {

// The interruptible wait ends this long before the deadline; the rest is one
// absolute sleep on CLOCK_MONOTONIC, which the steady clock reads.
constexpr std::chrono::milliseconds FinalSleep{2};

timespec ToTimespec(PreciseWait::TimePoint moment) {
    const auto since = moment.time_since_epoch();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
    return {static_cast<time_t>(seconds.count()),
            static_cast<long>(std::chrono::duration_cast<std::chrono::nanoseconds>(since - seconds).count())};
}

} // namespace

struct PreciseWait::Impl {
    std::mutex lock;
    std::condition_variable wake;
    bool interrupted = false;
};

PreciseWait::PreciseWait() : impl(std::make_unique<Impl>()) {}
PreciseWait::~PreciseWait() = default;

void PreciseWait::BeginFineWaits() {}
void PreciseWait::EndFineWaits() {}

bool PreciseWait::Until(TimePoint deadline) {
    {
        std::unique_lock guard(impl->lock);
        if (impl->wake.wait_until(guard, deadline - FinalSleep, [this] { return impl->interrupted; })) return false;
    }
    const timespec until = ToTimespec(deadline);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) != 0) {
        // EINTR: a signal came; the deadline stays where it was.
    }
    const std::lock_guard guard(impl->lock);
    return !impl->interrupted;
}

void PreciseWait::Interrupt() {
    const std::lock_guard guard(impl->lock);
    impl->interrupted = true;
    impl->wake.notify_all();
}
