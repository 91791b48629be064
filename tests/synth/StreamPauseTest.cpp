// When the synthesizer's PulseAudio stream stops and plays again: frames of
// silence stand in for the clock, a list of calls for the stream, and a
// counter for the engine's messages.

#include "StreamPause.h"
#include "SynthEngine.h"
#include "TestSoundFont.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

constexpr long PauseAfter = 1000;

struct FakeStream {
    std::uint64_t messages = 0;
    std::vector<bool> calls; // SetPaused's arguments in order
    int locks = 0;
    StreamPause pause{PauseAfter, [this](bool paused) { calls.push_back(paused); }, [this] { return messages; }};

    // The output's render call for silent frames the engine skipped.
    bool Silent(long frames) { return pause.Rendered(frames, false, messages); }
    void Message() {
        ++messages;
        pause.MessageArrived([this] {
            ++locks;
            return 0;
        });
    }
};

TEST(StreamPause, PausesOnceTheSilenceHasLastedItsTime) {
    FakeStream s;
    EXPECT_FALSE(s.Silent(600));
    EXPECT_FALSE(s.Silent(399));
    EXPECT_TRUE(s.calls.empty());
    EXPECT_TRUE(s.Silent(1)) << "1000 frames of silence";
    EXPECT_EQ(s.calls, std::vector<bool>{true});
    EXPECT_TRUE(s.pause.Paused());
}

TEST(StreamPause, SoundStartsTheSilenceAgain) {
    FakeStream s;
    EXPECT_FALSE(s.Silent(900));
    EXPECT_FALSE(s.pause.Rendered(128, true, s.messages)) << "a period with sound";
    EXPECT_FALSE(s.Silent(900));
    EXPECT_TRUE(s.calls.empty());
    EXPECT_TRUE(s.Silent(100));
}

TEST(StreamPause, TheNextMessageResumesUnderTheLockAndSilenceIsCountedAfresh) {
    FakeStream s;
    s.Message();
    EXPECT_EQ(s.locks, 0) << "a playing stream is not locked for a message";
    ASSERT_TRUE(s.Silent(PauseAfter));
    s.Message();
    EXPECT_EQ(s.locks, 1);
    EXPECT_EQ(s.calls, (std::vector<bool>{true, false}));
    EXPECT_FALSE(s.pause.Paused());
    s.Message();
    EXPECT_EQ(s.locks, 1) << "unpaused once";
    EXPECT_FALSE(s.Silent(PauseAfter - 1));
    EXPECT_TRUE(s.Silent(1));
    EXPECT_EQ(s.calls, (std::vector<bool>{true, false, true}));
}

// A message counted after the engine's render read the count, but before
// the pause: the stream must keep playing, or the note waits for the next.
TEST(StreamPause, AMessageBetweenTheRenderAndThePauseKeepsThePlay) {
    FakeStream s;
    ASSERT_FALSE(s.Silent(PauseAfter - 128));
    const std::uint64_t before = s.messages;
    ++s.messages; // counted; its listener has not run yet
    EXPECT_FALSE(s.pause.Rendered(128, false, before));
    EXPECT_TRUE(s.calls.empty());
    EXPECT_FALSE(s.pause.Paused());
    s.pause.MessageArrived([&] { return ++s.locks; });
    EXPECT_EQ(s.locks, 0);
    EXPECT_TRUE(s.calls.empty());
}

TEST(StreamPause, WakeOnAPlayingStreamDoesNothing) {
    FakeStream s;
    s.pause.Wake();
    EXPECT_TRUE(s.calls.empty());
}

// The engine counts a message before its listener runs, so the listener's
// check of the pause sees the count the output compares with.
TEST(SynthEngineListener, RunsForEveryMessageAfterItIsCounted) {
    std::string error;
    auto engine = SynthEngine::Create(TestSoundFont, {}, error);
    ASSERT_NE(engine, nullptr) << error;
    std::vector<std::uint64_t> seen;
    engine->SetMessageListener([&] { seen.push_back(engine->MessageCount()); });
    engine->Play(0x403C90, error);
    engine->Play(0x3C80, error);
    engine->Play(0x40, error); // a data byte as status: refused, and still counted
    EXPECT_EQ(seen, (std::vector<std::uint64_t>{1, 2, 3}));
    engine->SetMessageListener({});
    engine->Play(0x403C90, error);
    EXPECT_EQ(seen.size(), 3u);
}

} // namespace
