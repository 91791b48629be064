// The ALSA sequencer's inputs, where the machine has /dev/snd/seq: a port of
// another client is listed and plays into the receiver; a port of the
// output side's client ("tonwick") never is.

#include "RtMidiInputSystem.h"
#include "Waiting.h"

#include <gtest/gtest.h>
#include <rtmidi/RtMidi.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>

namespace {

using namespace std::chrono_literals;

TEST(AlsaInput, ListsOtherClientsPortsOnlyAndDeliversWhatTheyPlay) {
    // Skipped, not failed, when the sequencer device can't be opened for reading and writing.
    if (access("/dev/snd/seq", R_OK | W_OK) != 0) GTEST_SKIP() << "no ALSA sequencer on this machine";
    RtMidiOut peer(RtMidi::LINUX_ALSA, "alsa-peer");
    peer.openVirtualPort("out");
    // A port of a client named like the program's own output; it must never appear among the
    // inputs.
    RtMidiOut own(RtMidi::LINUX_ALSA, "tonwick");
    own.openVirtualPort("midi_out");

    RtMidiInputSystem system;
    const std::vector<std::string> names = system.ListInputs();
    // Names begin with the client's name and a colon, so a prefix finds the peer's port.
    const auto peerPort = std::find_if(names.begin(), names.end(),
                                       [](const std::string& name) { return name.rfind("alsa-peer:", 0) == 0; });
    ASSERT_NE(peerPort, names.end());
    for (const std::string& name : names) EXPECT_NE(name.rfind("tonwick:", 0), 0u) << name;

    std::mutex lock;
    std::vector<std::vector<unsigned char>> received;
    std::string error;
    auto input = system.Open(
        *peerPort,
        [&](const unsigned char* bytes, std::size_t size) {
            // The callback and the wait below share this lock over received.
            const std::lock_guard guard(lock);
            received.emplace_back(bytes, bytes + size);
        },
        error);
    ASSERT_NE(input, nullptr) << error;
    // A pause before sending, so the note is not sent before the input is connected.
    std::this_thread::sleep_for(100ms);
    const std::vector<unsigned char> note = {0x90, 0x3C, 0x40};
    peer.sendMessage(&note);
    ASSERT_TRUE(WaitUntil(
        [&] {
            const std::lock_guard guard(lock);
            return !received.empty();
        },
        5s));
    // The first message delivered is the note, byte for byte.
    EXPECT_EQ(received.front(), note);
}

} // namespace
