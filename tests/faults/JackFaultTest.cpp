// A song plays through MidiOut into the Linux platform while its JACK
// device goes away: the server is killed, or the receiving port vanishes.
// The user must see one box, nothing may hang, the song must go on to its
// end against the lost device, and choosing a device afterwards must work.
//
// Opening a device may finish in the background, so every wait here is for
// something observable (a message at the peer, a box, a connection), each
// with a deadline.

#include "JackCapture.h"
#include "JackConnections.h"
#include "JackServerProcess.h"
#include "MidiOut.h"
#include "SongRig.h"
#include "LinuxMidiPlatformAssembly.h"
#include "TestSoundFont.h"
#include "VectorDeviceList.h"
#include "Waiting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Ends the whole test program with a message if it is still inside the
// guarded stretch after `limit`: a hung call cannot be cancelled, and the
// failure should name the stretch rather than be a bare ctest timeout.
class HangGuard {
public:
    HangGuard(std::chrono::seconds limit, const char* what) {
        stretch = what;
        std::signal(SIGALRM, [](int) {
            const char head[] = "\nhung: ";
            (void)!write(STDERR_FILENO, head, sizeof head - 1);
            (void)!write(STDERR_FILENO, stretch, std::char_traits<char>::length(stretch));
            (void)!write(STDERR_FILENO, "\n", 1);
            _exit(1);
        });
        alarm(static_cast<unsigned>(limit.count()));
    }
    ~HangGuard() { alarm(0); }
    HangGuard(const HangGuard&) = delete;
    HangGuard& operator=(const HangGuard&) = delete;

private:
    static inline const char* stretch = "";
};

// The peer that hears the song.
constexpr const char* CaptureClient = "tonwick-capture";
constexpr const char* CapturePortName = "tonwick-capture:in";

class JackFault : public testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(server.Start(error)) << error;

        // A long song of alternating notes, so that it is still playing
        // whenever the fault is noticed.
        songDirectory = std::filesystem::temp_directory_path() / ("tonwick-fault-" + std::to_string(getpid()));
        std::filesystem::create_directories(songDirectory);
        std::ofstream song(songDirectory / "haap.txt");
        for (int i = 0; i < SongNotes; ++i) song << (i % 2 ? "3\n" : "5\n");
        song << "End\n";
    }

    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(songDirectory, ignored);
    }

    void Report(const std::string& text) { boxes.push_back(text); }

    // The device list's item data of the entry named `name`, or none. The
    // list shows the ports known at once; a port that has just appeared is
    // known a moment later, so the list is read again until it shows.
    std::optional<std::int16_t> ListedDevice(MidiOut& midi, const std::string& name) {
        std::optional<std::int16_t> found;
        WaitUntil([&] {
            VectorDeviceList list;
            midi.ListDevices(list);
            const auto entry = std::find_if(list.items.begin(), list.items.end(),
                                            [&](const auto& item) { return item.first == name; });
            if (entry != list.items.end()) found = static_cast<std::int16_t>(entry->second);
            return found.has_value();
        }, std::chrono::seconds(3));
        return found;
    }

    // The long song playing on the capture port through the Linux platform,
    // heard there, with no box so far.
    void PlayTheSongOnTheCapturePort() {
        capture = std::make_unique<JackCapture>(CaptureClient);
        portPlatform = CreateLinuxMidiPlatform(std::vector<std::filesystem::path>{}, {});
        portMidi = std::make_unique<MidiOut>(*portPlatform, [this](const std::string& text) { Report(text); });
        const std::optional<std::int16_t> port = ListedDevice(*portMidi, CapturePortName);
        ASSERT_TRUE(port) << "the capture port is not listed";
        portSong = std::make_unique<SongRig>(*portMidi, *port);
        ASSERT_TRUE(portSong->player.StartSong(songDirectory).empty());
        ASSERT_TRUE(portSong->StepUntil([&] { return capture->Hears(50ms); })) << "the song never reached the port";
        ASSERT_TRUE(boxes.empty()) << boxes.front();
    }

    // After the fault: exactly one box, naming `expected`, and the rest of
    // the song plays to its end without blocking.
    void ExpectOneBoxAndTheSongPlaysOn(SongRig& rig, const char* stretch, const std::string& expected) {
        {
            HangGuard guard(60s, stretch);
            EXPECT_TRUE(rig.StepUntil([&] { return !boxes.empty(); })) << "the song ended without a box";
            rig.StepToTheEnd();
        }
        ASSERT_EQ(boxes.size(), 1u) << boxes.back();
        EXPECT_NE(boxes[0].find(expected), std::string::npos) << boxes[0];
    }

    // Choosing the capture port again works and is heard, with no new box.
    void ExpectTheCapturePortHeardAgain(MidiOut& midi, JackCapture& again, const char* stretch) {
        HangGuard guard(60s, stretch);
        const std::optional<std::int16_t> port = ListedDevice(midi, CapturePortName);
        ASSERT_TRUE(port) << "the capture port is not listed again";
        EXPECT_TRUE(midi.OpenDevice(*port));
        midi.NoteOn(0, 60, 63);
        EXPECT_TRUE(again.Hears(10s)) << "the reopened port hears nothing";
        EXPECT_EQ(boxes.size(), 1u) << boxes.back();
        midi.CloseDevice();
    }

    static constexpr int SongNotes = 3000;
    JackServerProcess server;
    std::filesystem::path songDirectory;
    std::vector<std::string> boxes;

    // Set by PlayTheSongOnTheCapturePort; they go in reverse order, the
    // server last.
    std::unique_ptr<JackCapture> capture;
    std::unique_ptr<MidiPlatform> portPlatform;
    std::unique_ptr<MidiOut> portMidi;
    std::unique_ptr<SongRig> portSong;
};

TEST_F(JackFault, ServerKilledUnderAPortShowsOneBoxAndTheSongGoesOn) {
    ASSERT_NO_FATAL_FAILURE(PlayTheSongOnTheCapturePort());

    server.Kill();
    capture.reset(); // the test's own client of the dead server
    ExpectOneBoxAndTheSongPlaysOn(*portSong, "playing on after the JACK server was killed", "JACK");

    // Once a server runs again, choosing the port works and is heard.
    std::string error;
    ASSERT_TRUE(server.Start(error)) << error;
    JackCapture again(CaptureClient);
    ExpectTheCapturePortHeardAgain(*portMidi, again, "choosing the port on the restarted server");
}

TEST_F(JackFault, ServerKilledUnderTheSynthesizerShowsOneBoxAndTheSongGoesOn) {
    const std::string playback = "system:playback_1";
    auto platform = CreateLinuxMidiPlatform({TestSoundFont}, {"jack"});
    MidiOut midi(*platform, [this](const std::string& text) { Report(text); });
    SongRig rig(midi, MidiMapperId);

    ASSERT_TRUE(rig.player.StartSong(songDirectory).empty());
    ASSERT_TRUE(rig.StepUntil([&] { return JackPortConnected(playback); })) << "the synthesizer never reached the playback ports";
    ASSERT_TRUE(boxes.empty()) << boxes.front();

    server.Kill();
    ExpectOneBoxAndTheSongPlaysOn(rig, "playing on after the JACK server under the synthesizer was killed", "JACK");

    std::string error;
    ASSERT_TRUE(server.Start(error)) << error;
    HangGuard guard(60s, "choosing the synthesizer on the restarted server");
    EXPECT_TRUE(midi.OpenDevice(MidiMapperId));
    midi.NoteOn(0, 60, 63);
    EXPECT_TRUE(WaitUntil([&] { return JackPortConnected(playback); }, 10s)) << "the synthesizer's audio is not connected";
    EXPECT_EQ(boxes.size(), 1u) << boxes.back();
    midi.CloseDevice();
}

TEST_F(JackFault, PortVanishingMidSongShowsOneBoxAndLaterNotesDoNotBlock) {
    ASSERT_NO_FATAL_FAILURE(PlayTheSongOnTheCapturePort());

    capture.reset();
    ExpectOneBoxAndTheSongPlaysOn(*portSong, "playing on after the port vanished", CapturePortName);

    // The port comes back: choosing it works and is heard.
    JackCapture again(CaptureClient);
    ExpectTheCapturePortHeardAgain(*portMidi, again, "choosing the port again");
}

} // namespace
