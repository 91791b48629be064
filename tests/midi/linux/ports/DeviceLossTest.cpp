// Devices that go away without JACK telling us: an ALSA sequencer port (its
// USB interface pulled out, its soft synth quit). None exists on a build
// machine, so the part that decides is fed what the sequencer would deliver.

#include "PortExitTracker.h"

#include <alsa/asoundlib.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// The address is the trailing client:port pair, so only the last pair in the FLUID name counts.
// The test expects a name without the pair, one with an empty port, one with client 300 or one
// with trailing letters to give no address.
TEST(AlsaPortAddress, ReadFromTheNameRtMidiGives) {
    struct Case {
        std::string name;
        std::optional<SequencerAddress> address;
    };
    const std::vector<Case> cases = {
        {"Midi Through:Midi Through Port-0 14:0", SequencerAddress{14, 0}},
        {"FLUID Synth (4242):Synth input port (4242:0) 128:0", SequencerAddress{128, 0}},
        {"UM-ONE:UM-ONE MIDI 1 24:0", SequencerAddress{24, 0}},
        {"Client:Port 20:3", SequencerAddress{20, 3}},
        {"Client:Port", std::nullopt},
        {"Client:Port 20:", std::nullopt},
        {"Client:Port 300:0", std::nullopt},
        {"Client:Port 20:0x", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(AddressInPortName(c.name), c.address) << c.name;
}

// Builds an announcement as the system announce port sends it. The client and port it is about go
// in data.addr, narrowed to the sequencer's byte fields.
snd_seq_event_t Event(int type, int client, int port) {
    snd_seq_event_t event{};
    event.type = static_cast<snd_seq_event_type_t>(type);
    event.source = {SND_SEQ_CLIENT_SYSTEM, SND_SEQ_PORT_SYSTEM_ANNOUNCE};
    event.data.addr.client = static_cast<unsigned char>(client);
    event.data.addr.port = static_cast<unsigned char>(port);
    return event;
}

// The watched port is 24:0 (a USB interface with a second port 24:1).
TEST(AlsaPortExit, DecidedFromTheAnnouncements) {
    struct Case {
        const char* what;
        std::vector<snd_seq_event_t> events;
        const char* lostSays; // nullptr: still there
    };
    // Only events about port 24:0 or its client 24 as a whole count. Another client, port 24:1 and
    // a subscription change leave the port in place. A port exit comes first when the interface is
    // pulled out, so its text wins. A start at the same address after the exit does not clear the
    // loss.
    const std::vector<Case> cases = {
        {"another client comes and goes",
         {Event(SND_SEQ_EVENT_CLIENT_START, 130, 0), Event(SND_SEQ_EVENT_PORT_START, 130, 0),
          Event(SND_SEQ_EVENT_PORT_EXIT, 130, 0), Event(SND_SEQ_EVENT_CLIENT_EXIT, 130, 0)},
         nullptr},
        {"the client's other port goes", {Event(SND_SEQ_EVENT_PORT_EXIT, 24, 1)}, nullptr},
        {"subscriptions change", {Event(SND_SEQ_EVENT_PORT_UNSUBSCRIBED, 24, 0)}, nullptr},
        {"the port goes (soft synth closes it)", {Event(SND_SEQ_EVENT_PORT_EXIT, 24, 0)}, "ALSA 端口已消失"},
        {"the interface is pulled out",
         {Event(SND_SEQ_EVENT_PORT_EXIT, 24, 1), Event(SND_SEQ_EVENT_PORT_EXIT, 24, 0),
          Event(SND_SEQ_EVENT_CLIENT_EXIT, 24, 0)},
         "ALSA 端口已消失"},
        {"the client exits at once", {Event(SND_SEQ_EVENT_CLIENT_EXIT, 24, 0)}, "已退出"},
        {"it comes back under the same address: our subscription went with it",
         {Event(SND_SEQ_EVENT_CLIENT_EXIT, 24, 0), Event(SND_SEQ_EVENT_CLIENT_START, 24, 0),
          Event(SND_SEQ_EVENT_PORT_START, 24, 0)},
         "已退出"},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh tracker for 24:0 under the name RtMidi gives it. That name must
        // appear in any loss text.
        PortExitTracker tracker({24, 0}, "UM-ONE:UM-ONE MIDI 1 24:0");
        for (const snd_seq_event_t& event : c.events) tracker.Feed(DecodeAnnouncement(event));
        if (!c.lostSays) {
            // An empty Lost text means the port is still there.
            EXPECT_EQ(tracker.Lost(), "") << c.what;
        } else {
            EXPECT_NE(tracker.Lost().find(c.lostSays), std::string::npos) << c.what << ": " << tracker.Lost();
            EXPECT_NE(tracker.Lost().find("UM-ONE:UM-ONE MIDI 1 24:0"), std::string::npos) << c.what;
        }
    }
}

} // namespace
