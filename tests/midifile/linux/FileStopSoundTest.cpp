// A file that holds the sustain pedal, stopped with its note released under
// the pedal: through FluidSynth, what the player puts back leaves the
// synthesizer silent a second later, where the pedal left down would ring.
#include "MidiFilePlayer.h"
#include "SynthEngine.h"
#include "TestSoundFont.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <vector>

namespace {

constexpr int Rate = 48000;

std::unique_ptr<SynthEngine> MakeEngine() {
    std::string error;
    auto engine = SynthEngine::Create(TestSoundFont, {.sampleRate = Rate}, error);
    EXPECT_NE(engine, nullptr) << error;
    return engine;
}

void Play(SynthEngine& engine, const MidiFileEvent& m) {
    std::string error;
    engine.Play(static_cast<std::uint32_t>(m.status | m.data1 << 8 | m.data2 << 16), error);
}

// The peak of the 100 ms that follow `seconds` of rendering.
float PeakAfter(SynthEngine& engine, double seconds) {
    std::vector<float> frames(static_cast<std::size_t>(2 * Rate * seconds));
    engine.Render(frames.data(), static_cast<int>(frames.size() / 2));
    std::vector<float> tail(2 * Rate / 10);
    engine.Render(tail.data(), static_cast<int>(tail.size() / 2));
    float peak = 0;
    for (float s : tail) peak = std::max(peak, std::fabs(s));
    return peak;
}

// Pedal down, a bend, a chord, the chord's note-offs under the pedal; the
// file goes on for an hour.
const std::vector<MidiFileEvent> PedalFile = {
    {0, 0xB0, 64, 127}, {0, 0xE0, 0, 0x50},   {0, 0x90, 48, 110}, {0, 0x90, 52, 110},
    {0, 0x90, 55, 110}, {20'000, 0x80, 48, 0}, {20'000, 0x80, 52, 0}, {20'000, 0x80, 55, 0},
    {3'600'000'000, 0x90, 60, 100}};

} // namespace

TEST(MidiFilePlayerSound, AStoppedFileThatHeldThePedalIsSilentASecondLater) {
    auto stopped = MakeEngine();
    auto heldOn = MakeEngine();
    ASSERT_TRUE(stopped && heldOn);
    std::mutex lock;
    std::condition_variable changed;
    std::size_t sent = 0;
    MidiFilePlayer player(
        [&](std::span<const MidiFileEvent> step) {
            const std::lock_guard guard(lock);
            for (const MidiFileEvent& m : step) Play(*stopped, m);
            sent += step.size();
            changed.notify_all();
        },
        {}, [] { return MidiFilePlayer::Instrument{0, 0}; });
    player.Play(PedalFile);
    {
        std::unique_lock guard(lock);
        ASSERT_TRUE(changed.wait_for(guard, std::chrono::seconds(10), [&] { return sent >= 8; }));
    }
    player.Stop();
    // The reference: the same messages, nothing put back.
    for (std::size_t i = 0; i < 8; ++i) Play(*heldOn, PedalFile[i]);

    const float after = PeakAfter(*stopped, 1.0);
    const float reference = PeakAfter(*heldOn, 1.0);
    std::printf("peak 1 s after the stop: %.6f; with the pedal left down: %.6f\n", after, reference);
    EXPECT_GT(reference, 0.01f); // the pedal would have held the chord
    EXPECT_LT(after, SynthEngine::QuietLevel * 16);
}
