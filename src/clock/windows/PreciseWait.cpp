#include "PreciseWait.h"

#include <windows.h>
#include <mmsystem.h>

#include <atomic>

namespace {

// Waits end this long before the deadline and the rest is spun, yielding:
// a Sleep-grained wait may wake a little late, never early enough to matter.
constexpr std::chrono::milliseconds SpinFor{1};

} // namespace

// Sleep-grained waits with the timer resolution raised to 1 ms, only while a
// song plays, then a short spin on the steady clock (QueryPerformanceCounter).
// Under Wine this keeps steps within a fraction of a millisecond, where its
// waitable timers and every kernel-object poll go through the wine server.
struct PreciseWait::Impl {
    HANDLE interrupt = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::atomic<bool> interrupted{false};
    bool periodRaised = false;

    ~Impl() {
        if (interrupt) CloseHandle(interrupt);
    }

    // Waits until `moment` or an interrupt; true when the moment came.
    bool WaitCoarse(TimePoint moment) {
        const auto left = moment - std::chrono::steady_clock::now();
        if (left <= left.zero()) return !interrupted;
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(left).count();
        return WaitForSingleObject(interrupt, static_cast<DWORD>(ms)) != WAIT_OBJECT_0;
    }
};

PreciseWait::PreciseWait() : impl(std::make_unique<Impl>()) {}
PreciseWait::~PreciseWait() { EndFineWaits(); }

void PreciseWait::BeginFineWaits() {
    // The waiting thread is woken ahead of the window's and the others'.
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
    if (impl->periodRaised) return;
    impl->periodRaised = timeBeginPeriod(1) == TIMERR_NOERROR;
}

void PreciseWait::EndFineWaits() {
    if (!impl->periodRaised) return;
    timeEndPeriod(1);
    impl->periodRaised = false;
}

bool PreciseWait::Until(TimePoint deadline) {
    if (!impl->WaitCoarse(deadline - SpinFor)) return false;
    while (std::chrono::steady_clock::now() < deadline) {
        if (impl->interrupted) return false;
        SwitchToThread();
    }
    return !impl->interrupted;
}

void PreciseWait::Interrupt() {
    impl->interrupted = true;
    SetEvent(impl->interrupt);
}
