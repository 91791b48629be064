#include "ShutdownRequests.h"

#include "ConsoleEvents.h"

#include <windows.h>

#include <atomic>

namespace shutdown_requests {
namespace {

HANDLE requested = nullptr; // manual reset: set while a request is pending
HANDLE released = nullptr;  // manual reset: set once the device is released
std::atomic<int> pending{0};

// Windows ends the process when the handler of these returns (or after about
// 5 s for a closed console): wait, within that, until the device is released.
constexpr DWORD ReleaseWait = 4000;

BOOL WINAPI OnConsoleEvent(DWORD event) { return HandleConsoleEvent(event) ? TRUE : FALSE; }

} // namespace

bool HandleConsoleEvent(unsigned long event) {
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        break;
    default:
        return false;
    }
    if (!requested) return false;
    int none = 0;
    pending.compare_exchange_strong(none, static_cast<int>(event) + 1);
    SetEvent(requested);
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) return true; // the program ends itself
    WaitForSingleObject(released, ReleaseWait);
    return true;
}

std::intptr_t Install() {
    if (requested) return reinterpret_cast<std::intptr_t>(requested);
    requested = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    released = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
    return reinterpret_cast<std::intptr_t>(requested);
}

int Take() {
    if (!requested) return 0;
    ResetEvent(requested);
    return pending.exchange(0);
}

int ExitCode(int) { return 0; }

void Done() {
    if (released) SetEvent(released);
}

} // namespace shutdown_requests
