// What one note costs on its way out: MidiOut into the built-in synthesizer
// (offline engine, no sound card needed) and into a recording platform.

#include "EngineMidiPlatform.h"
#include "MidiOut.h"
#include "RecordingMidiPlatform.h"
#include "TestSoundFont.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

constexpr int KeyCount = 65;
constexpr int LowestKey = 36;

long ResidentBytes() {
    long pages = 0, resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

struct Engine {
    std::unique_ptr<SynthEngine> engine;
    long loadBytes = 0;
    std::string error;

    explicit Engine(SynthEngineOptions options = {}) {
        const long before = ResidentBytes();
        engine = SynthEngine::Create(TestSoundFont, options, error);
        loadBytes = ResidentBytes() - before;
    }

    // False, with the benchmark skipped and the reason shown, without one.
    bool Ready(benchmark::State& state) const {
        if (!engine) state.SkipWithError(error.c_str());
        return engine != nullptr;
    }
};

// Loading the soundfont into a fresh synthesizer, with the resident memory
// it adds.
void BM_LoadSoundFont(benchmark::State& state) {
    long bytes = 0;
    for (auto _ : state) {
        Engine e;
        if (!e.Ready(state)) return;
        bytes = std::max(bytes, e.loadBytes); // later loads reuse freed memory
    }
    state.counters["rss_MiB"] = static_cast<double>(bytes) / (1024.0 * 1024.0);
}
BENCHMARK(BM_LoadSoundFont)->Unit(benchmark::kMillisecond);

// Renders a little so that released voices end and the synth does not sit
// at full polyphony for the whole run.
void Drain(SynthEngine& engine) {
    static std::vector<float> buffer(2 * 1024);
    engine.Render(buffer.data(), 1024);
}

void BM_NoteOnIntoSynth(benchmark::State& state) {
    Engine e;
    if (!e.Ready(state)) return;
    EngineMidiPlatform platform(*e.engine);
    int errors = 0;
    MidiOut out(platform, [&](const std::string&) { ++errors; });
    out.OpenDevice(MidiMapperId);
    int key = 0;
    for (auto _ : state) {
        out.NoteOn(0, static_cast<std::int16_t>(LowestKey + key), 100);
        if (++key == KeyCount) {
            state.PauseTiming();
            for (int k = 0; k < KeyCount; ++k) out.NoteOff(0, static_cast<std::int16_t>(LowestKey + k));
            Drain(*e.engine);
            key = 0;
            state.ResumeTiming();
        }
    }
    state.counters["soundfont_rss_MiB"] = static_cast<double>(e.loadBytes) / (1024.0 * 1024.0);
    state.counters["errors"] = errors;
}
BENCHMARK(BM_NoteOnIntoSynth);

void BM_NoteOnIntoRecorder(benchmark::State& state) {
    RecordingMidiPlatform platform;
    MidiOut out(platform, nullptr);
    out.OpenDevice(MidiMapperId);
    int key = 0;
    for (auto _ : state) {
        out.NoteOn(0, static_cast<std::int16_t>(LowestKey + key), 100);
        if (++key == KeyCount) {
            state.PauseTiming();
            platform.Forget();
            key = 0;
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_NoteOnIntoRecorder);

// Note-offs for every key of the keyboard, none of them sounding (the state
// MidiOut is in most of the time when it silences the keyboard).
void BM_65NoteOffsIntoSynth(benchmark::State& state) {
    Engine e;
    if (!e.Ready(state)) return;
    EngineMidiPlatform platform(*e.engine);
    MidiOut out(platform, nullptr);
    out.OpenDevice(MidiMapperId);
    for (auto _ : state) {
        for (int k = 0; k < KeyCount; ++k) out.NoteOff(0, static_cast<std::int16_t>(LowestKey + k));
    }
    state.SetItemsProcessed(state.iterations() * KeyCount);
}
BENCHMARK(BM_65NoteOffsIntoSynth);

void BM_65NoteOffsIntoRecorder(benchmark::State& state) {
    RecordingMidiPlatform platform;
    MidiOut out(platform, nullptr);
    out.OpenDevice(MidiMapperId);
    int passes = 0;
    for (auto _ : state) {
        for (int k = 0; k < KeyCount; ++k) out.NoteOff(0, static_cast<std::int16_t>(LowestKey + k));
        if (++passes == 64) {
            state.PauseTiming();
            platform.Forget();
            passes = 0;
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations() * KeyCount);
}
BENCHMARK(BM_65NoteOffsIntoRecorder);

// One period of the audio driver's render call with nothing sounding and
// the tails long gone: the cost of an idle synthesizer per audio callback.
void BM_RenderSilentPeriod(benchmark::State& state) {
    Engine e;
    if (!e.Ready(state)) return;
    const int frames = static_cast<int>(state.range(0));
    std::vector<float> left(frames), right(frames);
    for (int i = 0; i < SynthEngine::QuietFrames / frames + 2; ++i) e.engine->RenderPeriod(frames, left.data(), right.data());
    bool rendered = false;
    for (auto _ : state) {
        rendered |= e.engine->RenderPeriod(frames, left.data(), right.data());
        benchmark::DoNotOptimize(left.data());
    }
    if (rendered) state.SkipWithError("the synthesizer never stopped rendering");
}
BENCHMARK(BM_RenderSilentPeriod)->Arg(64)->Arg(256);

// One period with two voices sounding (reverb and chorus on), as the song
// plays: the cost of sound.
void BM_RenderTwoVoices(benchmark::State& state) {
    Engine e;
    if (!e.Ready(state)) return;
    const int frames = static_cast<int>(state.range(0));
    std::vector<float> left(frames), right(frames);
    std::string error;
    e.engine->Play(0x643C90, error);
    e.engine->Play(0x644390, error);
    for (auto _ : state) {
        e.engine->RenderPeriod(frames, left.data(), right.data());
        benchmark::DoNotOptimize(left.data());
        if (fluid_synth_get_active_voice_count(e.engine->Synth()) < 2) {
            state.PauseTiming();
            e.engine->Play(0x643C90, error);
            e.engine->Play(0x644390, error);
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_RenderTwoVoices)->Arg(64)->Arg(256);

// Frames from a note-on (after silence) to its first non-zero sample in the
// driver's render call, over the 65 notes of the keyboard.
void BM_NoteOnToFirstSample(benchmark::State& state) {
    // Dry, so that what is left of an earlier reverb tail is not taken for
    // the new note.
    Engine e({.sampleRate = 48000.0, .reverb = false, .chorus = false});
    if (!e.Ready(state)) return;
    constexpr int Frames = 64;
    std::vector<float> left(Frames), right(Frames);
    std::string error;
    std::vector<int> firsts;
    int note = LowestKey;
    for (auto _ : state) {
        state.PauseTiming();
        e.engine->Play(0x0078B0, error); // all sound off, then let it fall asleep
        for (int i = 0; i < SynthEngine::QuietFrames / Frames + 2; ++i) e.engine->RenderPeriod(Frames, left.data(), right.data());
        state.ResumeTiming();
        e.engine->Play(static_cast<std::uint32_t>(0x90 | note << 8 | 100 << 16), error);
        int first = -1;
        for (int block = 0; first < 0 && block < 16; ++block) {
            e.engine->RenderPeriod(Frames, left.data(), right.data());
            for (int i = 0; i < Frames && first < 0; ++i) {
                if (left[i] != 0.0f || right[i] != 0.0f) first = block * Frames + i;
            }
        }
        firsts.push_back(first < 0 ? 16 * Frames : first);
        note = note == LowestKey + KeyCount - 1 ? LowestKey : note + 1;
    }
    // Some of the soundfont's samples begin with a few silent frames: the
    // median says what the renderer does, the largest what a sample adds.
    std::sort(firsts.begin(), firsts.end());
    state.counters["first_sample_frame_p50"] = firsts[firsts.size() / 2];
    state.counters["first_sample_frame_max"] = firsts.back();
}
BENCHMARK(BM_NoteOnToFirstSample)->Iterations(65);

} // namespace

BENCHMARK_MAIN();

