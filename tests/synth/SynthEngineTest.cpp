// Renders the built-in synthesizer offline and checks what comes out.

#include "SongPlayer.h"
#include "SynthEngine.h"
#include "TestSoundFont.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <vector>

namespace {

// MIDI note number to Hz, with note 69 at 440 Hz and twelve notes an octave; for example, note 60
// gives 440 × 2^(-9/12) ≈ 261.63 Hz.
double EqualTemperedFrequency(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

// Packs a short MIDI message with the status in the low byte, then data1, then data2: Word(0x90,
// 60, 100) is 0x643C90. Values are not masked, so a data byte of 128 reaches the engine as it is.
std::uint32_t Word(int status, int data1, int data2) {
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
        // A failed ASSERT here ends only this helper, so the calling test goes on after a refused
        // message.
        ASSERT_EQ(engine->Play(Word(status, data1, data2), error), midi_result::NoError) << error;
    }

    // The left channel of `seconds` of output.
    std::vector<float> Render(double seconds) {
        // The frame count is truncated; the stereo buffer is interleaved, so the left samples are
        // at the even indices.
        const int frames = static_cast<int>(seconds * engine->SampleRate());
        std::vector<float> stereo(2 * static_cast<std::size_t>(frames));
        EXPECT_TRUE(engine->Render(stereo.data(), frames));
        std::vector<float> left(static_cast<std::size_t>(frames));
        for (std::size_t i = 0; i < left.size(); ++i) left[i] = stereo[2 * i];
        return left;
    }

    // The fundamental by autocorrelation: the shortest lag whose normalised
    // correlation comes within 10 % of the best, refined by a parabola.
    double Pitch(const std::vector<float>& signal) const {
        const double rate = engine->SampleRate();
        // At 48 kHz the lags run from 24 samples (2000 Hz) to 960 samples (50 Hz).
        const std::size_t minLag = static_cast<std::size_t>(rate / 2000.0);
        const std::size_t maxLag = static_cast<std::size_t>(rate / 50.0);
        // Leaves room for the largest lag, maxLag + 1, so signal[i + lag] stays in range; the
        // signal must be longer than maxLag + 1 frames. 0.2 s at 48 kHz gives a window of 9600 -
        // 961 = 8639.
        const std::size_t window = signal.size() - maxLag - 1;
        std::vector<double> r(maxLag + 2, 0.0);
        // One lag beyond each end is computed so the parabola below always has both neighbours.
        for (std::size_t lag = minLag - 1; lag <= maxLag + 1; ++lag) {
            double sum = 0, energyA = 0, energyB = 0;
            for (std::size_t i = 0; i < window; ++i) {
                sum += double(signal[i]) * signal[i + lag];
                energyA += double(signal[i]) * signal[i];
                energyB += double(signal[i + lag]) * signal[i + lag];
            }
            // Each lag is normalised by the energy of both segments it compares, so a decaying
            // note does not favour short lags; silence gives 0.
            r[lag] = energyA > 0 && energyB > 0 ? sum / std::sqrt(energyA * energyB) : 0.0;
        }
        const double best = *std::max_element(r.begin() + minLag, r.begin() + maxLag + 1);
        for (std::size_t lag = minLag; lag <= maxLag; ++lag) {
            // Takes the shortest lag that is a local peak within 10 % of the best, rather than the
            // best itself, because multiples of the period correlate nearly as well and would give
            // an octave or more too low.
            if (r[lag] >= 0.9 * best && r[lag] >= r[lag - 1] && r[lag] >= r[lag + 1]) {
                const double a = r[lag - 1], b = r[lag], c = r[lag + 1];
                const double denominator = a - 2 * b + c;
                // The vertex of the parabola through the three points, an offset between the
                // samples; a flat top gives no offset.
                const double offset = denominator != 0 ? 0.5 * (a - c) / denominator : 0.0;
                return rate / (lag + offset);
            }
        }
        // Reached when no lag in range is a local peak within 10 % of the best.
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
    // The 14-bit bend goes as its low 7 bits, then its high 7 bits: 8192 is sent as 0x00, 0x40. It
    // is sent before the note so the note sounds bent from its start.
    Play(0xE2, c.bend & 0x7F, c.bend >> 7);
    Play(0x92, c.note, 100);
    Render(0.1); // past the attack
    const double pitch = Pitch(Render(0.2));
    const double expected = EqualTemperedFrequency(c.expectedNote);
    // A quarter of a semitone either way.
    EXPECT_NEAR(pitch, expected, expected * 0.0145);
}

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
    ASSERT_GT(sounding, 0.01);
    // A note-on with velocity 0 must end the note just as a note-off does.
    Play(GetParam().status, 60, GetParam().data2);
    Render(1.5); // the release of the piano
    // 1e-3 is 60 dB below the held level.
    EXPECT_LT(Peak(Render(0.05)), sounding * 1e-3);
}

INSTANTIATE_TEST_SUITE_P(Messages, SynthEngineRelease,
                         testing::Values(ReleaseCase{"NoteOff", 0x80, 64}, ReleaseCase{"NoteOnVelocityZero", 0x90, 0}),
                         [](const testing::TestParamInfo<ReleaseCase>& info) { return std::string(info.param.name); });

TEST_F(SynthEngineTest, AllSoundOffSilencesAtOnce) {
    Play(0x90, 60, 100);
    ASSERT_GT(Peak(Render(0.2)), 0.01);
    // Controller 120 is All Sound Off, which ends the voices without their release.
    Play(0xB0, 120, 0);
    // 64 frames let the message take effect before the measured stretch, which must then be
    // exactly zero.
    Render(64.0 / engine->SampleRate());
    EXPECT_EQ(Peak(Render(0.05)), 0.0);
}

TEST_F(SynthEngineTest, ChannelVolumeZeroMutesTheChannelOnly) {
    // Controller 7 is channel volume, set to 0 on channel 3 only; the note on channel 4 shows that
    // other channels keep their level.
    Play(0xB3, 7, 0);
    Play(0x93, 60, 100);
    EXPECT_LT(Peak(Render(0.2)), 1e-4);
    Play(0x94, 60, 100);
    EXPECT_GT(Peak(Render(0.2)), 0.01);
}

TEST_F(SynthEngineTest, RejectsDataBytesAboveTheMidiRangeAndDataAsStatus) {
    std::string error;
    // In order: data1 of 128, data2 of 128, a data byte where the status belongs, and status 0xF0.
    // Each must be refused.
    for (std::uint32_t word : {Word(0x90, 128, 100), Word(0x90, 60, 128), Word(0x3C, 100, 0), Word(0xF0, 0, 0)}) {
        EXPECT_EQ(engine->Play(word, error), midi_result::InvalidParameter) << std::hex << word;
    }
    // None of the refused words may have started a note.
    EXPECT_EQ(Peak(Render(0.1)), 0.0);
}

TEST(SynthEngineCreate, FailsWithTheReasonForAFileThatIsNoSoundFont) {
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "tonwick-not-a-soundfont.sf2";
    { std::ofstream(path) << "this is not a soundfont"; }
    std::string error;
    EXPECT_EQ(SynthEngine::Create(path, {}, error), nullptr);
    // The file is removed before the error is checked, so a failed expectation leaves nothing
    // behind; the error must name the path.
    std::filesystem::remove(path);
    EXPECT_NE(error.find(path.string()), std::string::npos) << error;
}

// A program change or a MIDI reset reads nothing from the disk: with the
// soundfont gone after the open, every instrument still sounds, also after
// a reset (Play's, on a synthesizer already open).
TEST(SynthEngineCreate, InstrumentsAndResetsNeedNothingFromTheDiskAfterTheOpen) {
    const std::filesystem::path copy = std::filesystem::temp_directory_path() / "tonwick-soundfont-gone.sf2";
    // A copy is opened and then deleted, so anything read from the disk after Create would fail.
    std::filesystem::copy_file(TestSoundFont, copy, std::filesystem::copy_options::overwrite_existing);
    std::string error;
    const auto engine = SynthEngine::Create(copy, {.reverb = false, .chorus = false}, error);
    std::filesystem::remove(copy);
    ASSERT_NE(engine, nullptr) << error;

    // Program 9 comes again at the end to show that a program still sounds after others were
    // chosen and a reset ran.
    for (const int program : {9, 44, 0, 73, 9}) {
        SCOPED_TRACE(program);
        // 0xFF is a MIDI system reset; then bank 0 is selected, the program is changed and note 72
        // starts on channel 0.
        const std::uint32_t words[] = {0xFF, Word(0xB0, 0, 0), Word(0xC0, program, 0), Word(0x90, 72, 100)};
        for (const std::uint32_t word : words) ASSERT_EQ(engine->Play(word, error), midi_result::NoError) << error;
        std::vector<float> stereo(2 * 4800);
        ASSERT_TRUE(engine->Render(stereo.data(), 4800));
        float peak = 0;
        for (const float sample : stereo) peak = std::max(peak, std::abs(sample));
        EXPECT_GT(peak, 0.01f) << "the instrument is silent";
        // The note-off ends the note before the next program's reset and note.
        ASSERT_EQ(engine->Play(Word(0x80, 72, 0), error), midi_result::NoError) << error;
    }
}

// The program's own level: the engine as the program creates it (reverb and
// chorus on), rendered to memory.
class SynthEngineLevel : public testing::Test {
protected:
    void SetUp() override {
        std::string error;
        engine = SynthEngine::Create(TestSoundFont, SynthEngineOptions{}, error);
        ASSERT_NE(engine, nullptr) << error;
    }

    void Play(std::uint32_t word) {
        std::string error;
        ASSERT_EQ(engine->Play(word, error), midi_result::NoError) << error;
    }

    // The largest sample of either channel over `seconds`.
    double RenderPeak(double seconds) {
        const int frames = static_cast<int>(seconds * engine->SampleRate());
        std::vector<float> stereo(2 * static_cast<std::size_t>(frames));
        EXPECT_TRUE(engine->Render(stereo.data(), frames));
        double peak = 0;
        for (float s : stereo) peak = std::max(peak, double(std::fabs(s)));
        return peak;
    }

    // Peak to decibels below full scale: a peak of 0.5 gives about -6.0 dBFS.
    static double Dbfs(double peak) { return 20.0 * std::log10(peak); }

    std::unique_ptr<SynthEngine> engine;
};

TEST_F(SynthEngineLevel, MiddleCOnThePianoAtFullVelocityPeaksInTheUsualRange) {
    Play(Word(0xC0, 0, 0));
    Play(Word(0x90, 60, 127));
    const double peak = Dbfs(RenderPeak(1.0));
    std::printf("C4, program 0, velocity 127: peak %.1f dBFS\n", peak);
    // Between -12 and -3 dBFS, a peak between about 0.25 and 0.71.
    EXPECT_GE(peak, -12.0);
    EXPECT_LE(peak, -3.0);
}

// Plays the shipped song through the song player, as the play button does,
// with the velocity slider at its top.
class SongIntoEngine : public NoteOutput, public SongHost {
public:
    explicit SongIntoEngine(SynthEngine& engine) : engine(engine) {}

    void NoteOn(std::int16_t channel, std::int16_t note, std::int16_t velocity) override {
        // The channel goes into the low bits of the status, so channel 2 gives 0x92.
        Send(0x90 + channel, note, velocity);
    }
    void NoteOff(std::int16_t channel, std::int16_t note) override { Send(0x80 + channel, note, 0); }
    void SelectDeviceEntry(int) override {}
    // Selects bank 0 and then the program, on channel 0 whatever the song's channel.
    void SelectInstrumentEntry(int index) override {
        Send(0xB0, 0, 0);
        Send(0xC0, index, 0);
    }
    // Uses `performance`, which must be set before the player moves the transpose slider.
    void SetTransposeSlider(int value) override { performance->SetTranspose(static_cast<std::int16_t>(value)); }
    void SetPlayButtonEnabled(bool) override {}
    // The song player turns the clock off at the song's end, which ends the loop in the test
    // below.
    void SetSongClockEnabled(bool enabled) override { clockRunning = enabled; }

    SharedPerformance* performance = nullptr;
    bool clockRunning = false;
    // Messages the engine refused.
    int failures = 0;

private:
    void Send(int status, int data1, int data2) {
        std::string error;
        if (engine.Play(Word(status, data1, data2), error) != midi_result::NoError) ++failures;
    }

    SynthEngine& engine;
};

TEST_F(SynthEngineLevel, ShippedSongAtFullVelocityNeverClips) {
    SongIntoEngine song(*engine);
    SharedPerformance performance(song);
    // The performance needs the song as its host and the song needs the performance, so the
    // pointer is set after both exist.
    song.performance = &performance;
    performance.SetVelocity(127);
    SongPlayer player(performance, song);
    // An empty result from StartSong means the song started.
    ASSERT_TRUE(player.StartSong(TONWICK_DATA_DIR).empty());

    double peak = 0;
    int steps = 0;
    // Each step is followed by 150 ms of sound; 10000 steps cap the run at 1500 s if the clock
    // never stops.
    while (song.clockRunning && steps < 10000) {
        player.SongStep();
        ++steps;
        peak = std::max(peak, RenderPeak(0.150));
    }
    peak = std::max(peak, RenderPeak(2.0)); // the last notes and the reverb die away
    std::printf("shipped song, velocity 127, %d steps: peak %.1f dBFS\n", steps, Dbfs(peak));
    EXPECT_FALSE(song.clockRunning) << "the song did not reach its end";
    EXPECT_EQ(song.failures, 0);
    EXPECT_GT(peak, 0.05) << "the song must sound";
    // Any sample of 1.0 or more would clip.
    EXPECT_LT(peak, 1.0);
}

} // namespace
