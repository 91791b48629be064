// Signals become requests the event loop reads from a pipe; one ignored
// when the program started (nohup) stays ignored.
#include "ShutdownRequests.h"

#include <gtest/gtest.h>

#include <csignal>
#include <poll.h>

namespace {

bool Fired(std::intptr_t handle) {
    pollfd watched{static_cast<int>(handle), POLLIN, 0};
    return poll(&watched, 1, 0) == 1;
}

TEST(ShutdownRequests, EachSignalIsOneRequestReadOnce) {
    std::signal(SIGHUP, SIG_IGN); // as nohup starts a program
    const std::intptr_t handle = shutdown_requests::Install();
    ASSERT_GE(handle, 0);
    EXPECT_EQ(shutdown_requests::Install(), handle);
    EXPECT_FALSE(Fired(handle));
    EXPECT_EQ(shutdown_requests::Take(), 0);

    for (int signal : {SIGTERM, SIGINT}) {
        raise(signal);
        EXPECT_TRUE(Fired(handle)) << signal;
        EXPECT_EQ(shutdown_requests::Take(), signal);
        EXPECT_FALSE(Fired(handle)) << signal;
        EXPECT_EQ(shutdown_requests::ExitCode(signal), 128 + signal);
    }

    raise(SIGTERM);
    raise(SIGINT);
    EXPECT_EQ(shutdown_requests::Take(), SIGTERM) << "the first request counts";
    EXPECT_EQ(shutdown_requests::Take(), 0);

    raise(SIGHUP); // still ignored: the process goes on
    EXPECT_FALSE(Fired(handle));
}

} // namespace
