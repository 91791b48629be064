// The private JACK server every JACK test starts: servers killed outright
// (as the fault tests kill them, or as a run cut short leaves them) must not
// keep the next one from starting, and a server that runs must not be
// disturbed by the next one starting beside it.

#include "JackServerProcess.h"
#include "PrivateServer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Whether a new client can still join the server, asked from a process of
// its own as JackServerProcess does.
bool AcceptsClients(const std::string& name) {
    return CommandOutput("JACK_NO_START_SERVER=1 jack_lsp -s '" + name + "'").find("system:playback_1") !=
           std::string::npos;
}

// JACK's registry holds eight servers and keeps the entry of one killed
// outright: nine kills in a row fill it past its room.
TEST(PrivateJackServer, StartsAfterMoreServersWereKilledThanTheRegistryHolds) {
    for (int killed = 0; killed < 9; ++killed) {
        JackServerProcess crashed;
        std::string error;
        ASSERT_TRUE(crashed.Start(error)) << "after " << killed << " killed: " << error;
        crashed.Kill();
    }
    JackServerProcess next;
    std::string error;
    ASSERT_TRUE(next.Start(error)) << error;
    EXPECT_TRUE(AcceptsClients(next.Name()));
}

TEST(PrivateJackServer, ARunningServerKeepsTakingClientsWhileOthersStartAndStopBesideIt) {
    JackServerProcess first;
    std::string error;
    ASSERT_TRUE(first.Start(error)) << error;
    {
        JackServerProcess crashed;
        ASSERT_TRUE(crashed.Start(error)) << error;
        crashed.Kill();
    }
    JackServerProcess second;
    ASSERT_TRUE(second.Start(error)) << error;
    EXPECT_TRUE(AcceptsClients(first.Name()));
    EXPECT_TRUE(AcceptsClients(second.Name()));
}

} // namespace
