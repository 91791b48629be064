// The synthesizer's PulseAudio stream against a private PulseAudio server
// (a null sink): the buffer the server grants, the stream stopped after
// silence and the next note heard at the sink's monitor. Skipped where pulseaudio is not
// installed.

#include "PulseAudioOutput.h"
#include "MonitorRecorder.h"
#include "PulseServer.h"
#include "SynthEngine.h"
#include "TestSoundFont.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

class PulseOutputTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!PulseServer::Installed()) GTEST_SKIP() << "pulseaudio is not installed";
        ASSERT_TRUE(server.Start()) << "pulseaudio did not start";
        std::string error;
        engine = SynthEngine::Create(TestSoundFont, {}, error);
        ASSERT_NE(engine, nullptr) << error;
    }

    void Play(std::uint32_t word) {
        std::string error;
        ASSERT_EQ(engine->Play(word, error), midi_result::NoError) << error;
    }

    PulseServer server{"pulse-output"};
    std::unique_ptr<SynthEngine> engine;
};

TEST_F(PulseOutputTest, TheServerHoldsThreePeriodsOfTheSynthesizer) {
    std::string error;
    auto output = PulseAudioOutput::Open(*engine, {.periodFrames = 128, .periods = 3}, error);
    ASSERT_NE(output, nullptr) << error;
    EXPECT_EQ(output->BufferedFrames(), 384);
    ASSERT_TRUE(WaitUntil([&] { return server.HasStream(); }, 5s));
    // What the server reports of the stream: its queue, at most the 8 ms
    // asked for (and its format, so no resampling doubles it).
    const std::string inputs = PulseServer::Ask("pactl list sink-inputs");
    EXPECT_NE(inputs.find("float32le 2ch 48000Hz"), std::string::npos) << inputs;
    const auto at = inputs.find("Buffer Latency: ");
    ASSERT_NE(at, std::string::npos) << inputs;
    const long usec = std::atol(inputs.c_str() + at + 16);
    std::printf("Buffer Latency at the server: %ld usec\n", usec);
    EXPECT_LE(usec, 8000 + 21) << "more than three periods queued";
}

TEST_F(PulseOutputTest, StopsAfterSilenceAndTheNextNoteIsHeard) {
    std::string error;
    MonitorRecorder monitor;
    std::this_thread::sleep_for(2500ms); // the idle null sink's two seconds ahead
    auto output = PulseAudioOutput::Open(*engine, {.pauseAfterSeconds = 0.3}, error);
    ASSERT_NE(output, nullptr) << error;
    Play(0x7F3C90);
    EXPECT_GT(monitor.LoudestOver(500ms), 1000) << "the note is not heard at the sink";
    Play(0x003C80);
    ASSERT_TRUE(WaitUntil([&] { return output->Paused(); }, 10s)) << "never stopped";
    EXPECT_TRUE(WaitUntil([&] { return !server.HasStream(); }, 5s)) << "the stream is still at the server";
    EXPECT_LT(monitor.LoudestOver(300ms), 2) << "a stopped stream is silent";

    Play(0x7F4090);
    EXPECT_FALSE(output->Paused()) << "a note resumes at once";
    EXPECT_GT(monitor.LoudestOver(500ms), 1000) << "the note after the pause is not heard";
    EXPECT_TRUE(server.HasStream());
    EXPECT_EQ(output->Lost(), "");
}

TEST_F(PulseOutputTest, AServerGoneWhileStoppedIsKnownWithoutANote) {
    std::string error;
    auto output = PulseAudioOutput::Open(*engine, {.pauseAfterSeconds = 0.1}, error);
    ASSERT_NE(output, nullptr) << error;
    ASSERT_TRUE(WaitUntil([&] { return output->Paused() && !server.HasStream(); }, 10s)) << "never stopped";
    server.Kill();
    EXPECT_TRUE(WaitUntil([&] { return !output->Lost().empty(); }, 5s));
    EXPECT_NE(output->Lost().find("PulseAudio"), std::string::npos) << output->Lost();
    Play(0x7F3C90); // a note for a server that is gone: no stream, no wait
    EXPECT_NE(output->Lost(), "");
}

TEST_F(PulseOutputTest, WithoutAServerItFailsWithTheReason) {
    server.Kill();
    std::string error;
    EXPECT_EQ(PulseAudioOutput::Open(*engine, {}, error), nullptr);
    EXPECT_NE(error.find("PulseAudio"), std::string::npos) << error;
}

} // namespace
