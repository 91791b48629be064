// Runs the Linux platform against a real JACK server of the test's own.

#include "JackCapture.h"
#include "JackServerProcess.h"
#include "MidiOut.h"
#include "LinuxMidiPlatformAssembly.h"
#include "TestSoundFont.h"
#include "VectorDeviceList.h"
#include "Waiting.h"

#include <gtest/gtest.h>
#include <jack/jack.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <set>
#include <thread>
#include <vector>

namespace {

using Bytes = JackCapture::Bytes;
using namespace std::chrono_literals;

// The peer the platform sends to.
constexpr const char* CaptureClient = "tonwick-capture";
// The capture client's input port in JACK's "client:port" form, which is the name the platform
// lists it under.
constexpr const char* CapturePortName = "tonwick-capture:in";


// Names of the ports connected to `portName`, seen by a client of our own.
std::set<std::string> ConnectionsOf(const std::string& portName) {
    std::set<std::string> names;
    // A separate short-lived client, so the check does not go through the platform under test.
    // JackNoStartServer stops it from launching a server when none is running.
    jack_client_t* client = jack_client_open("tonwick-check", JackNoStartServer, nullptr);
    // With no server, or if the open fails, the set comes back empty, which callers read as "not
    // connected".
    if (!client) return names;
    if (jack_port_t* port = jack_port_by_name(client, portName.c_str())) {
        if (const char** connections = jack_port_get_all_connections(client, port)) {
            for (const char** name = connections; *name; ++name) names.insert(*name);
            // jack_port_get_all_connections returns a null-terminated array that the caller must
            // release with jack_free.
            jack_free(connections);
        }
    }
    jack_client_close(client);
    return names;
}

// Scans ids 0 to DeviceCount()-1 for an exact name match and returns -1 when none matches. An id
// whose DeviceName fails is skipped without ending the scan.
int FindDevice(MidiPlatform& platform, const std::string& wanted) {
    const int count = platform.DeviceCount();
    for (int id = 0; id < count; ++id) {
        std::string name;
        if (platform.DeviceName(id, name) == midi_result::NoError && name == wanted) return id;
    }
    return -1;
}

class JackIntegration : public testing::Test {
protected:
    void SetUp() override {
        std::string error;
        // Each test gets a fresh server started before any client exists. If the start fails, the
        // test stops here and shows the server's message.
        ASSERT_TRUE(server.Start(error)) << error;
    }

    JackServerProcess server;
};

TEST_F(JackIntegration, PortReceivesExactBytesAndFailsOnceTheServerStops) {
    // Held through unique_ptr so it can be destroyed partway through the test.
    auto capture = std::make_unique<JackCapture>(CaptureClient);
    // No sound fonts and no synth outputs, so the only devices listed are JACK ports.
    auto platform = CreateLinuxMidiPlatform(std::vector<std::filesystem::path>{}, {});

    // The capture client exists before the platform does, so its port is already listed here.
    const int id = FindDevice(*platform, CapturePortName);
    ASSERT_GE(id, 0) << "the capture port is not listed";
    MidiHandle handle = 0;
    ASSERT_EQ(platform->Open(id, handle), midi_result::NoError) << platform->ErrorText(1);
    ASSERT_NE(handle, 0u);

    // Sent at once: Open returns only when the connection carries messages.
    // The program change word carries a stray data2 that must not be sent.
    const std::vector<std::pair<std::uint32_t, Bytes>> messages = {
        {0x0000B0, {0xB0, 0x00, 0x00}}, // bank select
        {0x7F2CC0, {0xC0, 0x2C}},       // program change 44
        {0x643C90, {0x90, 0x3C, 0x64}}, // note on
        {0x003C80, {0x80, 0x3C, 0x00}}, // note off
        {0x0040D3, {0xD3, 0x40}},       // channel pressure
    };
    std::vector<Bytes> expected;
    // The message word is status | data1 << 8 | data2 << 16. For 0x7F2CC0 the bytes expected are
    // C0 2C: program change has one data byte, so 0x7F must be dropped.
    for (const auto& [word, bytes] : messages) {
        EXPECT_EQ(platform->ShortMessage(handle, word), midi_result::NoError);
        expected.push_back(bytes);
    }
    // The whole list is compared at once, so arrival order and the length of each message both
    // count.
    EXPECT_EQ(capture->Receive(expected.size()), expected);

    server.Stop();
    // A client of a stopped server must be closed before any other client
    // is opened in this process, or libjack crashes closing it later.
    capture.reset();
    MidiResult result = midi_result::NoError;
    // The platform may notice the shutdown only after a delay. Sends are therefore retried every 5
    // ms for up to 5 s, and the loop stops at the first failure.
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (result == midi_result::NoError && std::chrono::steady_clock::now() < deadline) {
        result = platform->ShortMessage(handle, 0x643C90);
        if (result == midi_result::NoError) std::this_thread::sleep_for(5ms);
    }
    EXPECT_NE(result, midi_result::NoError) << "sends still succeed with the server gone";
    // The failure text must say that JACK is the cause.
    EXPECT_NE(platform->ErrorText(result).find("JACK"), std::string::npos) << platform->ErrorText(result);

    // With the server gone, the port is no longer listed.
    EXPECT_EQ(FindDevice(*platform, CapturePortName), -1);
    // A handle whose connection has died can still be closed. After that it is refused as invalid.
    EXPECT_EQ(platform->Close(handle), midi_result::NoError);
    EXPECT_EQ(platform->ShortMessage(handle, 0x643C90), midi_result::InvalidHandle);
}

TEST_F(JackIntegration, MidiOutListsOpensPlaysAndReleasesOnClose) {
    JackCapture capture(CaptureClient);
    auto platform = CreateLinuxMidiPlatform(std::vector<std::filesystem::path>{}, {});
    std::vector<std::string> boxes;
    // Any text MidiOut would show the user is collected in `boxes`, and this test expects none.
    MidiOut midi(*platform, [&](const std::string& text) { boxes.push_back(text); });

    VectorDeviceList list;
    ASSERT_TRUE(midi.ListDevices(list));
    const auto entry = std::find_if(list.items.begin(), list.items.end(),
                                    [](const auto& item) { return item.first == CapturePortName; });
    ASSERT_NE(entry, list.items.end()) << "the capture port is not listed";
    // The list's second value is the device id, narrowed to the 16-bit id that OpenDevice takes.
    ASSERT_TRUE(midi.OpenDevice(static_cast<std::int16_t>(entry->second)));

    midi.SetInstrument(0, 0, 44);
    midi.NoteOn(0, 60, 63);
    midi.CloseDevice(); // the sounding note is released before the port closes
    // Bank select 0 and program 44 (0x2C) come from SetInstrument, and velocity 63 is 0x3F. The
    // trailing note off comes from CloseDevice.
    const std::vector<Bytes> expected = {
        {0xB0, 0x00, 0x00}, {0xC0, 0x2C}, {0x90, 0x3C, 0x3F}, {0x80, 0x3C, 0x00}};
    EXPECT_EQ(capture.Receive(expected.size()), expected);
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

TEST_F(JackIntegration, OpeningAPortThatLeftSinceTheListingFails) {
    auto capture = std::make_unique<JackCapture>(CaptureClient);
    auto platform = CreateLinuxMidiPlatform(std::vector<std::filesystem::path>{}, {});
    const int id = FindDevice(*platform, CapturePortName);
    ASSERT_GE(id, 0);

    // The port leaves after the listing but before Open, so `id` still points at its old entry.
    capture.reset();
    MidiHandle handle = 0;
    const MidiResult result = platform->Open(id, handle);
    EXPECT_NE(result, midi_result::NoError);
    EXPECT_EQ(handle, 0u);
    // The handle stays 0, and the error text names the port that disappeared.
    EXPECT_NE(platform->ErrorText(result).find(CapturePortName), std::string::npos) << platform->ErrorText(result);
}

// The list is read from what the platform's JACK client has been told, never
// from the server while the caller waits: a port that comes or goes shows a
// moment later.
TEST_F(JackIntegration, TheListFollowsPortsThatComeAndGoAfterStartUp) {
    auto platform = CreateLinuxMidiPlatform(std::vector<std::filesystem::path>{}, {});
    // The platform is created before the capture client, so the port must not be listed yet.
    EXPECT_LT(FindDevice(*platform, CapturePortName), 0);

    auto capture = std::make_unique<JackCapture>(CaptureClient);
    // WaitUntil polls the listing for up to 3 s.
    EXPECT_TRUE(WaitUntil([&] { return FindDevice(*platform, CapturePortName) >= 0; }, 3s)) << "never listed";

    capture.reset();
    EXPECT_TRUE(WaitUntil([&] { return FindDevice(*platform, CapturePortName) < 0; }, 3s)) << "still listed";
}

TEST_F(JackIntegration, MapperPlaysIntoTheSystemPlaybackPorts) {
    const std::string playback = "system:playback_1";
    // Precondition: on the fresh server, nothing is connected to the playback port yet.
    ASSERT_TRUE(ConnectionsOf(playback).empty());

    // With a sound font and the "jack" output, the mapper plays through the built-in synth into
    // JACK.
    auto platform = CreateLinuxMidiPlatform({TestSoundFont}, {"jack"});
    MidiHandle handle = 0;
    ASSERT_EQ(platform->Open(MidiMapperId, handle), midi_result::NoError) << platform->ErrorText(6);
    EXPECT_EQ(platform->ShortMessage(handle, 0x643C90), midi_result::NoError);
    // By the time a note has been sent, something is connected to system:playback_1.
    EXPECT_FALSE(ConnectionsOf(playback).empty());

    EXPECT_EQ(platform->Close(handle), midi_result::NoError);
    // Closing the handle removes that connection.
    EXPECT_TRUE(ConnectionsOf(playback).empty());
}

TEST_F(JackIntegration, MapperOnJackFailsOnceTheServerStops) {
    auto platform = CreateLinuxMidiPlatform({TestSoundFont}, {"jack"});
    MidiHandle handle = 0;
    ASSERT_EQ(platform->Open(MidiMapperId, handle), midi_result::NoError) << platform->ErrorText(6);
    ASSERT_EQ(platform->ShortMessage(handle, 0x643C90), midi_result::NoError);

    server.Stop();
    MidiResult result = midi_result::NoError;
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (result == midi_result::NoError && std::chrono::steady_clock::now() < deadline) {
        result = platform->ShortMessage(handle, 0x003C80);
        if (result == midi_result::NoError) std::this_thread::sleep_for(5ms);
    }
    EXPECT_NE(result, midi_result::NoError);
    EXPECT_NE(platform->ErrorText(result).find("JACK"), std::string::npos) << platform->ErrorText(result);

    // Listing again and reopening must not touch the stopped server's clients.
    platform->DeviceCount();
    MidiHandle again = 0;
    // Reopening the mapper must fail, while closing the old handle must still succeed.
    EXPECT_NE(platform->Open(MidiMapperId, again), midi_result::NoError);
    EXPECT_EQ(platform->Close(handle), midi_result::NoError);
}

} // namespace
