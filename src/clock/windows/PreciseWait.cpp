#include "PreciseWait.h"

#include <windows.h>
#include <mmsystem.h>

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace {

// Waits end this long before the deadline and the rest is spun, yielding:
// a timer may wake a little late, never early enough to matter.
constexpr std::chrono::milliseconds SpinFor{1};

} // namespace

// A high-resolution waitable timer where the system has one (Windows 10
// 1803 on). Elsewhere, Wine 8 among them, Sleep-grained waits with the timer
// resolution raised to 1 ms, only while a song plays.
struct PreciseWait::Impl {
    HANDLE interrupt = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE timer = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS);
    bool periodRaised = false;

    ~Impl() {
        if (timer) CloseHandle(timer);
        if (interrupt) CloseHandle(interrupt);
    }

    bool Interrupted() const { return WaitForSingleObject(interrupt, 0) == WAIT_OBJECT_0; }

    // Waits until `moment` or an interrupt; true when the moment came.
    bool WaitCoarse(TimePoint moment) {
        const auto left = moment - std::chrono::steady_clock::now();
        if (left <= left.zero()) return !Interrupted();
        if (timer) {
            LARGE_INTEGER due;
            // Negative: relative, in 100 ns units.
            due.QuadPart = -std::chrono::duration_cast<std::chrono::duration<long long, std::ratio<1, 10000000>>>(left).count();
            if (SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE)) {
                const HANDLE handles[2] = {interrupt, timer};
                return WaitForMultipleObjects(2, handles, FALSE, INFINITE) == WAIT_OBJECT_0 + 1;
            }
        }
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(left).count();
        return WaitForSingleObject(interrupt, static_cast<DWORD>(ms)) != WAIT_OBJECT_0;
    }
};

PreciseWait::PreciseWait() : impl(std::make_unique<Impl>()) {}
PreciseWait::~PreciseWait() { EndFineWaits(); }

void PreciseWait::BeginFineWaits() {
    // The waiting thread is woken ahead of the window's and the others'.
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
    if (impl->timer || impl->periodRaised) return;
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
        if (impl->Interrupted()) return false;
        SwitchToThread();
    }
    return !impl->Interrupted();
}

void PreciseWait::Interrupt() { SetEvent(impl->interrupt); }
