#include "PreciseWait.h"

#include <condition_variable>
#include <mutex>

#include <pthread.h>
#include <sched.h>
#include <time.h>

namespace {

// The interruptible wait ends this long before the deadline; the rest is one
// absolute sleep on CLOCK_MONOTONIC, which the steady clock reads.
constexpr std::chrono::milliseconds FinalSleep{2};

// Real-time scheduling where the user may have it (root, or the audio group's
// rtprio limit that JACK's set-up grants): a busy machine then no longer
// delays the step's wake-up. Below JACK's and the synthesizer's audio
// threads, which must never wait for a song step.
constexpr int ClockPriority = 5;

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

void PreciseWait::BeginFineWaits() {
    sched_param param{};
    param.sched_priority = ClockPriority;
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &param); // refused: ordinary scheduling
}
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
