// The audio driver's render call: the same sound as the plain renderer while
// anything sounds, nothing rendered once all is quiet, and the first note
// after silence on time and whole.

#include "SynthEngine.h"
#include "TestSoundFont.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int Block = 64;
constexpr int Period = 256;

std::uint32_t Word(int status, int data1, int data2) {
    return static_cast<std::uint32_t>(status | data1 << 8 | data2 << 16);
}

// Reverb and chorus on, as the built-in device plays.
std::unique_ptr<SynthEngine> MakeEngine(bool chorus = true) {
    std::string error;
    auto engine = SynthEngine::Create(TestSoundFont, {.sampleRate = 48000.0, .reverb = true, .chorus = chorus}, error);
    EXPECT_NE(engine, nullptr) << error;
    return engine;
}

void Play(SynthEngine& engine, int status, int data1, int data2) {
    std::string error;
    ASSERT_EQ(engine.Play(Word(status, data1, data2), error), midi_result::NoError) << error;
}

struct Output {
    std::vector<float> left, right;
    int renderedPeriods = 0;
    int skippedPeriods = 0;
};

// `periods` driver calls; buffers start out dirty, as a driver's may.
Output RenderPeriods(SynthEngine& engine, int periods, int frames = Period) {
    Output output;
    std::vector<float> left(frames), right(frames);
    for (int p = 0; p < periods; ++p) {
        std::fill(left.begin(), left.end(), 0.5f);
        std::fill(right.begin(), right.end(), -0.5f);
        (engine.RenderPeriod(frames, left.data(), right.data()) ? output.renderedPeriods : output.skippedPeriods)++;
        output.left.insert(output.left.end(), left.begin(), left.end());
        output.right.insert(output.right.end(), right.begin(), right.end());
    }
    return output;
}

float Peak(const std::vector<float>& signal) {
    float peak = 0;
    for (float s : signal) peak = std::max(peak, std::fabs(s));
    return peak;
}

// Renders until the engine stops rendering (at most `seconds`); the number
// of periods that took.
int RenderUntilAsleep(SynthEngine& engine, double seconds, int frames = Period) {
    const int limit = static_cast<int>(seconds * 48000 / frames);
    for (int p = 1; p <= limit; ++p) {
        if (RenderPeriods(engine, 1, frames).skippedPeriods == 1) return p;
    }
    return -1;
}

// The plain renderer, `frames` frames of the left channel.
std::vector<float> RenderPlain(SynthEngine& engine, int frames) {
    std::vector<float> interleaved(2 * static_cast<std::size_t>(frames));
    EXPECT_TRUE(engine.Render(interleaved.data(), frames));
    std::vector<float> left(static_cast<std::size_t>(frames));
    for (std::size_t i = 0; i < left.size(); ++i) left[i] = interleaved[2 * i];
    return left;
}

float LargestDifference(const std::vector<float>& a, const std::vector<float>& b) {
    EXPECT_EQ(a.size(), b.size());
    float difference = 0;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) difference = std::max(difference, std::fabs(a[i] - b[i]));
    return difference;
}

TEST(SynthSilence, SoundsLikeThePlainRendererWhileANoteRingsOut) {
    auto driven = MakeEngine();
    auto plain = MakeEngine();
    ASSERT_TRUE(driven && plain);
    constexpr int Periods = 100; // half a second each for the note and its release
    for (SynthEngine* engine : {driven.get(), plain.get()}) Play(*engine, 0x90, 60, 100);
    const Output held = RenderPeriods(*driven, Periods);
    const std::vector<float> plainHeld = RenderPlain(*plain, Periods * Period);
    for (SynthEngine* engine : {driven.get(), plain.get()}) Play(*engine, 0x80, 60, 0);
    const Output released = RenderPeriods(*driven, Periods);
    const std::vector<float> plainReleased = RenderPlain(*plain, Periods * Period);

    ASSERT_GT(Peak(held.left), 0.01f);
    EXPECT_EQ(held.skippedPeriods + released.skippedPeriods, 0);
    EXPECT_LT(LargestDifference(held.left, plainHeld), 1e-6f);
    EXPECT_LT(LargestDifference(released.left, plainReleased), 1e-6f);
}

TEST(SynthSilence, StopsRenderingOnceTheTailsHaveDiedAndClearsTheBuffers) {
    auto engine = MakeEngine();
    ASSERT_TRUE(engine);
    EXPECT_GT(RenderUntilAsleep(*engine, 1.0), 0) << "a fresh synthesizer keeps rendering silence";

    Play(*engine, 0x90, 60, 127);
    RenderPeriods(*engine, 40);
    Play(*engine, 0x80, 60, 0);
    const int periods = RenderUntilAsleep(*engine, 20.0);
    ASSERT_GT(periods, 0) << "still rendering 20 s after the note ended";
    // Not before the reverb has rung out: the piano's release alone is longer.
    EXPECT_GT(periods * Period, SynthEngine::QuietFrames);

    const Output asleep = RenderPeriods(*engine, 50);
    EXPECT_EQ(asleep.renderedPeriods, 0);
    EXPECT_EQ(Peak(asleep.left), 0.0f);
    EXPECT_EQ(Peak(asleep.right), 0.0f);
}

struct WakeCase {
    const char* name;
    int frames; // the driver's period
};

class SynthWake : public testing::TestWithParam<WakeCase> {};

TEST_P(SynthWake, FirstNoteAfterSilenceSoundsAsIfTheSynthesizerHadNeverStopped) {
    const int frames = GetParam().frames;
    auto slept = MakeEngine();
    auto awake = MakeEngine(); // the same history through the plain renderer
    ASSERT_TRUE(slept && awake);
    for (SynthEngine* engine : {slept.get(), awake.get()}) Play(*engine, 0x90, 64, 100);
    RenderPeriods(*slept, 20, frames);
    RenderPlain(*awake, 20 * frames);
    for (SynthEngine* engine : {slept.get(), awake.get()}) Play(*engine, 0x80, 64, 0);
    const int periods = RenderUntilAsleep(*slept, 20.0, frames);
    ASSERT_GT(periods, 0);
    RenderPlain(*awake, periods * frames);
    RenderPeriods(*slept, 10, frames); // asleep
    RenderPlain(*awake, 10 * frames);

    for (SynthEngine* engine : {slept.get(), awake.get()}) Play(*engine, 0x90, 60, 100);
    const int count = 9600 / frames; // 200 ms
    const Output woken = RenderPeriods(*slept, count, frames);
    const std::vector<float> reference = RenderPlain(*awake, count * frames);
    EXPECT_EQ(woken.skippedPeriods, 0);
    // The note starts in the first 64-frame block...
    const std::vector<float> firstBlock(reference.begin(), reference.begin() + Block);
    EXPECT_GT(Peak(firstBlock), 1e-6f);
    // ...and the woken synthesizer plays its first 50 ms sample for sample,
    // short of the old reverb tail it stopped rendering (far below hearing).
    // Later the reverb and chorus modulation, which stood still while it
    // slept, drift apart in phase: a difference in the room, not the note.
    constexpr std::size_t Onset = 2400;
    EXPECT_LT(LargestDifference({woken.left.begin(), woken.left.begin() + Onset},
                                {reference.begin(), reference.begin() + Onset}),
              4 * SynthEngine::QuietLevel);
    EXPECT_LT(LargestDifference(woken.left, reference), 0.02f * Peak(reference));
}

// 4096: longer than the renderer's own effect buffers, so rendered in parts.
INSTANTIATE_TEST_SUITE_P(Periods, SynthWake,
                         testing::Values(WakeCase{"Period64", 64}, WakeCase{"Period256", 256},
                                         WakeCase{"Period4096", 4096}),
                         [](const testing::TestParamInfo<WakeCase>& info) { return std::string(info.param.name); });

TEST(SynthSilence, AVoiceFarBelowHearingKeepsItRenderingUntilTheVoiceEnds) {
    auto engine = MakeEngine();
    ASSERT_TRUE(engine);
    Play(*engine, 0xB0, 7, 0); // channel volume 0 and the least velocity
    Play(*engine, 0x90, 60, 1);
    const Output held = RenderPeriods(*engine, 2 * SynthEngine::QuietFrames / Period);
    ASSERT_LT(Peak(held.left), SynthEngine::QuietLevel) << "not below the quiet level: the case is not tested";
    EXPECT_EQ(held.skippedPeriods, 0);
    Play(*engine, 0x80, 60, 0);
    EXPECT_GT(RenderUntilAsleep(*engine, 20.0), 0) << "still rendering 20 s after the quiet note ended";
}

TEST(SynthSilence, AnyMessageWakesTheRendererForAWhile) {
    auto engine = MakeEngine();
    ASSERT_TRUE(engine);
    ASSERT_GT(RenderUntilAsleep(*engine, 1.0), 0);
    Play(*engine, 0xB0, 7, 100); // a controller: nothing to hear, but rendered
    const int periods = RenderUntilAsleep(*engine, 1.0);
    EXPECT_GT(periods, 1);
    EXPECT_LE(periods * Period, SynthEngine::QuietFrames + 2 * Period);
}

} // namespace
