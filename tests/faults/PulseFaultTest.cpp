// A song plays through MidiOut on the built-in synthesizer while its
// PulseAudio server is killed, and while the synthesizer rests after a
// silence: one box, the rest of the song plays on, and once a server runs
// again choosing the synthesizer works. Runs against a private PulseAudio
// server (a null sink on a socket of its own); skipped where the pulseaudio
// program is not installed.

#include "LinuxMidiPlatformAssembly.h"
#include "MidiOut.h"
#include "PulseServer.h"
#include "SongRig.h"
#include "TestSoundFont.h"
#include "Waiting.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

TEST(PulseFault, ServerKilledUnderTheSynthesizerShowsOneBoxAndTheSongGoesOn) {
    if (!PulseServer::Installed()) GTEST_SKIP() << "pulseaudio is not installed";
    PulseServer server("pulse-fault");
    const std::filesystem::path& directory = server.Directory();
    {
        std::ofstream song(directory / "haap.txt");
        for (int i = 0; i < 3000; ++i) song << (i % 2 ? "3\n" : "5\n");
        song << "End\n";
    }
    ASSERT_TRUE(server.Start()) << "pulseaudio did not start";

    std::vector<std::string> boxes;
    auto platform = CreateLinuxMidiPlatform({TestSoundFont}, {"pulseaudio"});
    MidiOut midi(*platform, [&](const std::string& text) { boxes.push_back(text); });
    SongRig rig(midi, MidiMapperId);
    ASSERT_TRUE(rig.player.StartSong(directory).empty());
    ASSERT_TRUE(rig.StepUntil([&] { return server.HasStream(); })) << "the synthesizer never played into the server";
    ASSERT_TRUE(boxes.empty()) << boxes.front();

    server.Kill();
    EXPECT_TRUE(rig.StepUntil([&] { return !boxes.empty(); })) << "the song ended without a box";
    rig.StepToTheEnd();
    ASSERT_EQ(boxes.size(), 1u) << boxes.back();
    EXPECT_NE(boxes[0].find("PulseAudio"), std::string::npos) << boxes[0];

    // Once a server runs again, choosing the synthesizer plays into it.
    ASSERT_TRUE(server.Start()) << "pulseaudio did not start again";
    EXPECT_TRUE(midi.OpenDevice(MidiMapperId));
    midi.NoteOn(0, 60, 63);
    EXPECT_TRUE(WaitUntil([&] { return server.HasStream(); }, 10s)) << "the synthesizer does not play again";
    EXPECT_EQ(boxes.size(), 1u) << boxes.back();
    midi.CloseDevice();
}

// After a while of silence the synthesizer's stream is taken down, and the
// program no longer hears from the server for sound: a server gone meanwhile
// is still reported at the next note, once.
TEST(PulseFault, ServerKilledWhileTheSynthesizerRestsIsReportedAtTheNextNote) {
    if (!PulseServer::Installed()) GTEST_SKIP() << "pulseaudio is not installed";
    PulseServer server("pulse-corked");
    ASSERT_TRUE(server.Start()) << "pulseaudio did not start";

    std::vector<std::string> boxes;
    auto platform = CreateLinuxMidiPlatform({TestSoundFont}, {"pulseaudio"});
    MidiOut midi(*platform, [&](const std::string& text) { boxes.push_back(text); });
    ASSERT_TRUE(midi.OpenDevice(MidiMapperId));
    midi.NoteOn(0, 60, 63);
    midi.NoteOff(0, 60);
    ASSERT_TRUE(WaitUntil([&] { return server.HasStream(); }, 10s)) << "the synthesizer never played into the server";
    ASSERT_TRUE(WaitUntil([&] { return !server.HasStream(); }, 30s)) << "the silent stream never stopped";

    server.Kill();
    std::this_thread::sleep_for(200ms);
    midi.NoteOn(0, 62, 63);
    midi.NoteOff(0, 62);
    midi.NoteOn(0, 64, 63);
    ASSERT_EQ(boxes.size(), 1u) << (boxes.empty() ? "no box" : boxes.back());
    EXPECT_NE(boxes[0].find("PulseAudio"), std::string::npos) << boxes[0];

    ASSERT_TRUE(server.Start()) << "pulseaudio did not start again";
    EXPECT_TRUE(midi.OpenDevice(MidiMapperId));
    midi.NoteOn(0, 60, 63);
    EXPECT_TRUE(WaitUntil([&] { return server.HasStream(); }, 10s)) << "the synthesizer does not play again";
    EXPECT_EQ(boxes.size(), 1u) << boxes.back();
    midi.CloseDevice();
}

} // namespace
