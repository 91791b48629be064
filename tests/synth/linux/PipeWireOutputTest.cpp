// The synthesizer's PipeWire stream against a private PipeWire server with
// WirePlumber and null sinks, no PulseAudio layer: the graph's cycle it
// gets, the note heard at the sink's monitor, the default sink followed, the
// stream inactive after silence and the next note heard, a lost server known
// once. Skipped where
// PipeWire or WirePlumber is not installed.

#include "PipeWireOutput.h"
#include "PipeWireServer.h"
#include "SynthAudioOutput.h"
#include "SynthEngine.h"
#include "TestSoundFont.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

// The name the tests look up the synthesizer's stream node by, in the node state and link queries.
constexpr const char* NodeName = "Tonwick";

class PipeWireOutputTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Skips before anything starts, so the test only runs where both programs are installed.
        if (!PipeWireServer::Installed()) GTEST_SKIP() << "pipewire or wireplumber is not installed";
        ASSERT_TRUE(server.Start()) << "pipewire did not start";
        std::string error;
        engine = SynthEngine::Create(TestSoundFont, {}, error);
        ASSERT_NE(engine, nullptr) << error;
    }

    void Play(std::uint32_t word) {
        std::string error;
        ASSERT_EQ(engine->Play(word, error), midi_result::NoError) << error;
    }

    // Each test gets its own server; some tests kill it on purpose.
    PipeWireServer server{"pipewire-output"};
    std::unique_ptr<SynthEngine> engine;
};

TEST_F(PipeWireOutputTest, TheFirstDriverWhereAServerRunsAndItsNoteIsHeard) {
    MonitorRecorder monitor = PipeWireServer::Monitor();
    std::string error;
    auto output = SynthAudioOutput::Open(*engine, SynthAudioOutput::DefaultDrivers(), nullptr, error);
    ASSERT_NE(output, nullptr) << error;
    // Where a PipeWire server runs, the default drivers must settle on "pipewire".
    EXPECT_EQ(output->Driver(), "pipewire");
    // The output holds one period of frames.
    EXPECT_EQ(output->BufferedFrames(), SynthAudioOutput::PeriodSize);
    // Waits for the node to run before playing, so the note lands while the monitor records; on
    // failure the nodes are dumped.
    ASSERT_TRUE(WaitUntil([] { return PipeWireServer::NodeState(NodeName) == "running"; }, 5s))
        << PipeWireServer::Ask("pw-dump Node");
    // Note-on on channel 0 for note 60 at velocity 127.
    Play(0x7F3C90);
    EXPECT_GT(monitor.LoudestOver(500ms), 1000) << "the note is not heard at the sink";
    EXPECT_EQ(output->Lost(), "");
}

TEST_F(PipeWireOutputTest, TheGraphRunsAtTheCycleAsked) {
    // The recorder asks 256 frames; the graph runs at the smallest asked.
    MonitorRecorder monitor = PipeWireServer::Monitor();
    std::string error;
    auto output = PipeWireOutput::Open(*engine, {.quantumFrames = 128}, error);
    ASSERT_NE(output, nullptr) << error;
    // CycleFrames stays 0 until the graph first asks the stream for sound.
    ASSERT_TRUE(WaitUntil([&] { return output->CycleFrames() > 0; }, 5s)) << "never asked for sound";
    std::printf("PipeWire's graph runs at %d frames a cycle\n", output->CycleFrames());
    EXPECT_EQ(output->CycleFrames(), 128);
}

TEST_F(PipeWireOutputTest, FollowsTheDefaultSink) {
    std::string error;
    auto output = PipeWireOutput::Open(*engine, {}, error);
    ASSERT_NE(output, nullptr) << error;
    // The stream must first link to the default sink before the default is moved.
    ASSERT_TRUE(WaitUntil([] { return PipeWireServer::LinkedTo(NodeName, PipeWireServer::SinkName); }, 5s))
        << PipeWireServer::Ask("pw-link -l");
    PipeWireServer::ChooseDefaultSink(PipeWireServer::OtherSinkName);
    EXPECT_TRUE(WaitUntil([] { return PipeWireServer::LinkedTo(NodeName, PipeWireServer::OtherSinkName); }, 5s))
        << PipeWireServer::Ask("pw-link -l");
    // The link to the old sink must be gone, not kept beside the new one.
    EXPECT_FALSE(PipeWireServer::LinkedTo(NodeName, PipeWireServer::SinkName));
    EXPECT_EQ(output->Lost(), "");
}

TEST_F(PipeWireOutputTest, InactiveAfterSilenceAndTheNextNoteIsHeard) {
    MonitorRecorder monitor = PipeWireServer::Monitor();
    std::string error;
    // The stream pauses after 0.3 s of silence.
    auto output = PipeWireOutput::Open(*engine, {.pauseAfterSeconds = 0.3}, error);
    ASSERT_NE(output, nullptr) << error;
    Play(0x7F3C90);
    EXPECT_GT(monitor.LoudestOver(500ms), 1000) << "the note is not heard at the sink";
    // Note-off for note 60 on channel 0; the silence counts from the end of the release and tails.
    Play(0x003C80);
    // Up to 10 s, since the release and the reverb tail come before the 0.3 s of silence.
    ASSERT_TRUE(WaitUntil([&] { return output->Paused(); }, 10s)) << "never paused";
    EXPECT_TRUE(WaitUntil([] { return PipeWireServer::NodeState(NodeName) != "running"; }, 5s))
        << "the node still runs";
    EXPECT_LT(monitor.LoudestOver(300ms), 2) << "an inactive stream is silent";

    Play(0x7F4090);
    // Play itself resumes the stream, without waiting for a cycle of the graph.
    EXPECT_FALSE(output->Paused()) << "a note resumes at once";
    EXPECT_GT(monitor.LoudestOver(500ms), 1000) << "the note after the pause is not heard";
    EXPECT_EQ(PipeWireServer::NodeState(NodeName), "running");
    EXPECT_EQ(output->Lost(), "");
}

TEST_F(PipeWireOutputTest, AServerGoneWhileInactiveIsKnownWithoutANote) {
    std::string error;
    auto output = PipeWireOutput::Open(*engine, {.pauseAfterSeconds = 0.1}, error);
    ASSERT_NE(output, nullptr) << error;
    // The server is killed while the stream is paused, so no render call can notice the loss.
    ASSERT_TRUE(WaitUntil([&] { return output->Paused(); }, 10s)) << "never paused";
    server.Kill();
    // The loss must be reported even though nothing is played.
    ASSERT_TRUE(WaitUntil([&] { return !output->Lost().empty(); }, 5s));
    const std::string lost = output->Lost();
    EXPECT_NE(lost.find("PipeWire"), std::string::npos) << lost;
    Play(0x7F3C90); // a note for a server that is gone: no stream, no wait
    EXPECT_EQ(output->Lost(), lost) << "reported once, as it first was";
}

TEST_F(PipeWireOutputTest, WithoutAServerItFailsWithTheReason) {
    // With the server gone before Open, there is nothing to connect to.
    server.Kill();
    std::string error;
    EXPECT_EQ(PipeWireOutput::Open(*engine, {}, error), nullptr);
    // The reason must name PipeWire.
    EXPECT_NE(error.find("PipeWire"), std::string::npos) << error;
}

} // namespace
