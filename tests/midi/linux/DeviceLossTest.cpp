// Devices that go away without JACK telling us: an ALSA sequencer port (its
// USB interface pulled out, its soft synth quit) and the synthesizer's
// PulseAudio stream. Neither exists on a build machine, so the parts that
// decide are fed what the sequencer and FluidSynth would deliver.

#include "AudioStreamWatch.h"
#include "LibraryLog.h"
#include "PortExitTracker.h"

#include <alsa/asoundlib.h>
#include <fluidsynth.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

// The address is read from the last client:port pair at the end of the name, so the "4242:0"
// inside the parentheses is passed over. A missing port, a client of 300 or a trailing "x" gives
// no address.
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

// Builds an announcement as the system announce port sends it, with the affected client and port
// in data.addr.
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
    // Only events about port 24:0 or about client 24 as a whole decide; another client, the second
    // port 24:1 and a change of subscriptions leave the port counted as present.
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
        PortExitTracker tracker({24, 0}, "UM-ONE:UM-ONE MIDI 1 24:0");
        // Every event runs through DecodeAnnouncement first, so the tracker sees what the
        // sequencer would deliver from the raw event.
        for (const snd_seq_event_t& event : c.events) tracker.Feed(DecodeAnnouncement(event));
        if (!c.lostSays) {
            // Lost gives an empty string while the port is still there.
            EXPECT_EQ(tracker.Lost(), "") << c.what;
        } else {
            EXPECT_NE(tracker.Lost().find(c.lostSays), std::string::npos) << c.what << ": " << tracker.Lost();
            // A loss report also names the port by its full name.
            EXPECT_NE(tracker.Lost().find("UM-ONE:UM-ONE MIDI 1 24:0"), std::string::npos) << c.what;
        }
    }
}

// FluidSynth's PulseAudio driver logs this from its audio thread when a
// write to the server fails, then ends the thread.
void LogFromAudioThread(const char* format, const char* detail) {
    // The line is logged off the test's thread, as FluidSynth's audio thread would log it, and
    // join returns only after the line is logged, so the check that follows sees it.
    std::thread([&] { fluid_log(FLUID_ERR, format, detail); }).join();
}

TEST(PulseAudioStreamLoss, SeenInTheLibraryLog) {
    // Hooks FluidSynth's log into library_log; it must come before any line the watches are to
    // see.
    library_log::Install();
    LogFromAudioThread("Error writing to PulseAudio connection: %s", "before the output opened");
    AudioStreamWatch pulse("pulseaudio");
    AudioStreamWatch jack("jack");
    // The watch counts only lines logged after it was made, so the write error logged before it is
    // ignored.
    EXPECT_EQ(pulse.Lost(), "") << "a line from before the output opened is not its loss";

    LogFromAudioThread("Failed to create PulseAudio connection, because pa_simple_new() failed with error: %s",
                       "Connection refused");
    // A failure to create a connection is a different line from the write error and does not count
    // as a loss.
    EXPECT_EQ(pulse.Lost(), "") << "a failing open of another output is not this one's loss";

    LogFromAudioThread("Error writing to PulseAudio connection: %s", "Connection terminated");
    EXPECT_NE(pulse.Lost().find("PulseAudio"), std::string::npos);
    EXPECT_NE(pulse.Lost().find("Connection terminated"), std::string::npos) << pulse.Lost();
    // The jack watch reports nothing, because only the pulseaudio driver's write error counts.
    EXPECT_EQ(jack.Lost(), "") << "only the PulseAudio driver writes that line";

    LogFromAudioThread("Error writing to PulseAudio connection: %s", "a later one");
    // A later write error does not replace the first reason, though the log still holds both
    // lines.
    EXPECT_NE(pulse.Lost().find("Connection terminated"), std::string::npos) << "the first reason is kept";
    EXPECT_NE(library_log::ErrorsSince(0).find("a later one"), std::string::npos) << "the log still keeps its lines";
}

TEST(PulseAudioStreamLoss, OnlyThatLineOfThatDriver) {
    struct Case {
        const char* driver;
        const char* line;
        bool lost;
    };
    const std::vector<Case> cases = {
        {"pulseaudio", "Error writing to PulseAudio connection: Connection terminated", true},
        {"pulseaudio", "Error writing to PulseAudio connection.", true},
        {"pulseaudio", "Failed to create PulseAudio connection", false},
        {"pulseaudio", "JACK: cannot connect", false},
        {"alsa", "Error writing to PulseAudio connection: Connection terminated", false},
        {"jack", "Error writing to PulseAudio connection: Connection terminated", false},
    };
    // A reason comes only for driver "pulseaudio" and only for the write-error line, with or
    // without a detail after it.
    for (const Case& c : cases) EXPECT_EQ(!StreamLostReason(c.driver, c.line).empty(), c.lost) << c.driver << c.line;
}

} // namespace
