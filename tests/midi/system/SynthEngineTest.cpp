// Renders the built-in synthesizer offline and checks what comes out.

#include "SynthEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <vector>

namespace {

// A fixed sound-font path; the file must exist on the machine that runs the tests.
const std::filesystem::path TestSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

// Note 69 is 440 Hz, and each semitone multiplies the frequency by 2^(1/12). Note 60 gives about
// 261.63 Hz and note 58 about 233.08 Hz.
double EqualTemperedFrequency(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

std::uint32_t Word(int status, int data1, int data2) {
    // Packs the bytes as status | data1 << 8 | data2 << 16, e.g. Word(0x90, 60, 100) = 0x643C90.
    // Nothing is masked, so a 128 lands in the word unchanged, which the rejection test relies on.
    return static_cast<std::uint32_t>(status | data1 << 8 | data2 << 16);
}

class SynthEngineTest : public testing::Test {
protected:
    void SetUp() override {
        std::string error;
        // Without reverb and chorus nothing rings on after the voices end.
        engine = SynthEngine::Create(TestSoundFont, {.sampleRate = 48000.0, .reverb = false, .chorus = false}, error);
        ASSERT_NE(engine, nullptr) << error;
    }

    void Play(int status, int data1, int data2) {
        std::string error;
        ASSERT_EQ(engine->Play(Word(status, data1, data2), error), midi_result::NoError) << error;
    }

    // The left channel of `seconds` of output.
    std::vector<float> Render(double seconds) {
        // The frame count is truncated, e.g. 0.2 s at 48000 Hz gives 9600 frames. Render fills
        // interleaved stereo, two floats per frame.
        const int frames = static_cast<int>(seconds * engine->SampleRate());
        std::vector<float> stereo(2 * static_cast<std::size_t>(frames));
        EXPECT_TRUE(engine->Render(stereo.data(), frames));
        std::vector<float> left(static_cast<std::size_t>(frames));
        // The left channel is every even index of the interleaved buffer.
        for (std::size_t i = 0; i < left.size(); ++i) left[i] = stereo[2 * i];
        return left;
    }

    // The fundamental by autocorrelation: the shortest lag whose normalised
    // correlation comes within 10 % of the best, refined by a parabola.
    double Pitch(const std::vector<float>& signal) const {
        const double rate = engine->SampleRate();
        // At 48 kHz, minLag is 24 (a 2000 Hz ceiling) and maxLag is 960 (a 50 Hz floor).
        const std::size_t minLag = static_cast<std::size_t>(rate / 2000.0);
        const std::size_t maxLag = static_cast<std::size_t>(rate / 50.0);
        // The window is sized so that signal[i + lag] stays in range up to lag maxLag + 1. For
        // 9600 samples it is 8639.
        const std::size_t window = signal.size() - maxLag - 1;
        std::vector<double> r(maxLag + 2, 0.0);
        // r runs from minLag - 1 to maxLag + 1, so every candidate lag has both neighbours for the
        // parabola.
        for (std::size_t lag = minLag - 1; lag <= maxLag + 1; ++lag) {
            double sum = 0, energyA = 0, energyB = 0;
            for (std::size_t i = 0; i < window; ++i) {
                sum += double(signal[i]) * signal[i + lag];
                energyA += double(signal[i]) * signal[i];
                energyB += double(signal[i + lag]) * signal[i + lag];
            }
            // A silent stretch gives zero instead of dividing by zero.
            r[lag] = energyA > 0 && energyB > 0 ? sum / std::sqrt(energyA * energyB) : 0.0;
        }
        const double best = *std::max_element(r.begin() + minLag, r.begin() + maxLag + 1);
        for (std::size_t lag = minLag; lag <= maxLag; ++lag) {
            // Multiples of the period correlate almost as well as the period itself. Taking the
            // first local peak within 90 % of the best therefore avoids reporting an octave low.
            if (r[lag] >= 0.9 * best && r[lag] >= r[lag - 1] && r[lag] >= r[lag + 1]) {
                const double a = r[lag - 1], b = r[lag], c = r[lag + 1];
                const double denominator = a - 2 * b + c;
                // The vertex of the parabola through the three points, always within half a lag.
                // E.g. a = 0.8, b = 1, c = 0.9 gives offset 0.5 * -0.1 / -0.3 ≈ 0.167.
                const double offset = denominator != 0 ? 0.5 * (a - c) / denominator : 0.0;
                return rate / (lag + offset);
            }
        }
        // No peak qualifies, so 0 is returned, which fails any pitch check.
        return 0.0;
    }

    static double Peak(const std::vector<float>& signal) {
        double peak = 0;
        for (float s : signal) peak = std::max(peak, double(std::fabs(s)));
        return peak;
    }

    std::unique_ptr<SynthEngine> engine;
};

struct PitchCase {
    const char* name;
    int note;
    int bend;             // 14-bit pitch bend value, 8192 is centre
    double expectedNote;  // the default bend range is two semitones
};

class SynthEnginePitch : public SynthEngineTest, public testing::WithParamInterface<PitchCase> {};

TEST_P(SynthEnginePitch, SoundsAtTheEqualTemperedFrequency) {
    const PitchCase& c = GetParam();
    // The 14-bit bend is sent LSB first, then MSB, on channel 2. 16383 becomes 0x7F, 0x7F and 0
    // becomes 0, 0.
    Play(0xE2, c.bend & 0x7F, c.bend >> 7);
    Play(0x92, c.note, 100);
    Render(0.1); // past the attack
    const double pitch = Pitch(Render(0.2));
    // The tolerance of 0.0145 is 2^(1/48) - 1, about 1.45 %, which is a quarter of a semitone
    // either way.
    const double expected = EqualTemperedFrequency(c.expectedNote);
    // A quarter of a semitone either way.
    EXPECT_NEAR(pitch, expected, expected * 0.0145);
}

// 16383 is 8191 above centre, so BentUp is 2 * 8191 / 8192 ≈ 1.99976 semitones up. 0 is a full
// 8192 below, exactly two semitones down.
INSTANTIATE_TEST_SUITE_P(Notes, SynthEnginePitch,
                         testing::Values(PitchCase{"MiddleC", 60, 8192, 60.0}, PitchCase{"A440", 69, 8192, 69.0},
                                         PitchCase{"BentUp", 60, 16383, 60.0 + 2.0 * 8191.0 / 8192.0},
                                         PitchCase{"BentDown", 60, 0, 58.0}),
                         [](const testing::TestParamInfo<PitchCase>& info) { return std::string(info.param.name); });

struct ReleaseCase {
    const char* name;
    int status;
    int data2;
};

class SynthEngineRelease : public SynthEngineTest, public testing::WithParamInterface<ReleaseCase> {};

TEST_P(SynthEngineRelease, GoesQuietAfterTheNoteIsReleased) {
    Play(0x90, 60, 100);
    const double sounding = Peak(Render(0.2));
    // Without an audible note, the silence check that follows would prove nothing.
    ASSERT_GT(sounding, 0.01);
    Play(GetParam().status, 60, GetParam().data2);
    Render(1.5); // the release of the piano
    // Below a thousandth of the sounding peak, i.e. 60 dB down.
    EXPECT_LT(Peak(Render(0.05)), sounding * 1e-3);
}

// A note on with velocity 0 must release the note just as a note off does.
INSTANTIATE_TEST_SUITE_P(Messages, SynthEngineRelease,
                         testing::Values(ReleaseCase{"NoteOff", 0x80, 64}, ReleaseCase{"NoteOnVelocityZero", 0x90, 0}),
                         [](const testing::TestParamInfo<ReleaseCase>& info) { return std::string(info.param.name); });

TEST_F(SynthEngineTest, AllSoundOffSilencesAtOnce) {
    Play(0x90, 60, 100);
    ASSERT_GT(Peak(Render(0.2)), 0.01);
    // Controller 120 is All Sound Off.
    Play(0xB0, 120, 0);
    // Only 64 frames are allowed to pass before exact silence is required.
    Render(64.0 / engine->SampleRate());
    EXPECT_EQ(Peak(Render(0.05)), 0.0);
}

TEST_F(SynthEngineTest, ChannelVolumeZeroMutesTheChannelOnly) {
    // Controller 7 (channel volume) is set to 0 on channel 3 only, so the same note on channel 4
    // must still sound.
    Play(0xB3, 7, 0);
    Play(0x93, 60, 100);
    EXPECT_LT(Peak(Render(0.2)), 1e-4);
    Play(0x94, 60, 100);
    EXPECT_GT(Peak(Render(0.2)), 0.01);
}

TEST_F(SynthEngineTest, RejectsDataBytesAboveTheMidiRangeAndDataAsStatus) {
    std::string error;
    // In order: data1 of 128, data2 of 128, a status below 0x80 (a data byte), and 0xF0, which is
    // a system message rather than a channel message.
    for (std::uint32_t word : {Word(0x90, 128, 100), Word(0x90, 60, 128), Word(0x3C, 100, 0), Word(0xF0, 0, 0)}) {
        EXPECT_EQ(engine->Play(word, error), midi_result::InvalidParameter) << std::hex << word;
    }
    // None of the refused words may have started a voice.
    EXPECT_EQ(Peak(Render(0.1)), 0.0);
}

TEST(SynthEngineCreate, FailsWithTheReasonForAFileThatIsNoSoundFont) {
    // Written to the temp directory and removed before the assertion on the text, so it goes away
    // even when that check fails.
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "tonwick-not-a-soundfont.sf2";
    { std::ofstream(path) << "this is not a soundfont"; }
    std::string error;
    EXPECT_EQ(SynthEngine::Create(path, {}, error), nullptr);
    std::filesystem::remove(path);
    // The failure reason must name the file's path.
    EXPECT_NE(error.find(path.string()), std::string::npos) << error;
}

} // namespace
