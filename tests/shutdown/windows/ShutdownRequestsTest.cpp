// The console's events become requests the event loop sees on an event
// handle; for a closing console, log-off and shut-down the handler returns
// (letting Windows end the process) only once the device is released.
#include "ConsoleEvents.h"
#include "ShutdownRequests.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <thread>

namespace {

HANDLE Handle(std::intptr_t value) { return reinterpret_cast<HANDLE>(value); }

TEST(ShutdownRequests, ConsoleEventsBecomeRequests) {
    const std::intptr_t handle = shutdown_requests::Install();
    ASSERT_NE(Handle(handle), nullptr);
    EXPECT_EQ(WaitForSingleObject(Handle(handle), 0), static_cast<DWORD>(WAIT_TIMEOUT));

    // Ctrl+C and Ctrl+Break: the program ends itself, the handler returns at once.
    for (DWORD event : {DWORD{CTRL_C_EVENT}, DWORD{CTRL_BREAK_EVENT}}) {
        EXPECT_TRUE(shutdown_requests::HandleConsoleEvent(event));
        EXPECT_EQ(WaitForSingleObject(Handle(handle), 0), WAIT_OBJECT_0);
        EXPECT_EQ(shutdown_requests::Take(), static_cast<int>(event) + 1);
        EXPECT_EQ(WaitForSingleObject(Handle(handle), 0), static_cast<DWORD>(WAIT_TIMEOUT));
    }
    EXPECT_FALSE(shutdown_requests::HandleConsoleEvent(99)) << "not a console event of ours";

    // Closing the console: the handler waits until the device is released.
    std::atomic<bool> returned{false};
    std::thread console([&] {
        EXPECT_TRUE(shutdown_requests::HandleConsoleEvent(CTRL_CLOSE_EVENT));
        returned = true;
    });
    ASSERT_EQ(WaitForSingleObject(Handle(handle), 5000), WAIT_OBJECT_0);
    EXPECT_EQ(shutdown_requests::Take(), CTRL_CLOSE_EVENT + 1);
    Sleep(100);
    EXPECT_FALSE(returned) << "Windows would end the process before the device is released";
    shutdown_requests::Done();
    console.join();
    EXPECT_TRUE(returned);
}

} // namespace
