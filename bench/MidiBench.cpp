// What one note costs on its way out: MidiOut into the built-in synthesizer
// (offline engine, no sound card needed) and into a recording platform.

#include "EngineMidiPlatform.h"
#include "MidiOut.h"
#include "SynthAudioOutput.h"
#include "RecordingMidiPlatform.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

const std::filesystem::path SoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";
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

    Engine() {
        const long before = ResidentBytes();
        engine = SynthEngine::Create(SoundFont, {}, error);
        loadBytes = ResidentBytes() - before;
    }
};

// Loading the soundfont into a fresh synthesizer, with the resident memory
// it adds.
void BM_LoadSoundFont(benchmark::State& state) {
    long bytes = 0;
    for (auto _ : state) {
        Engine e;
        if (!e.engine) {
            state.SkipWithError(e.error.c_str());
            return;
        }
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
    if (!e.engine) {
        state.SkipWithError(e.error.c_str());
        return;
    }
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
    if (!e.engine) {
        state.SkipWithError(e.error.c_str());
        return;
    }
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

// The synthesizer's work while nothing sounds: one audio period rendered
// silent, with the reverb and chorus the built-in device uses. "realtime_x"
// is how many times faster than real time that runs; its inverse is the
// share of one core the idle synthesizer takes.
void BM_RenderSilentPeriod(benchmark::State& state) {
    Engine e;
    if (!e.engine) {
        state.SkipWithError(e.error.c_str());
        return;
    }
    constexpr int Frames = SynthAudioOutput::PeriodSize;
    std::vector<float> buffer(2 * Frames);
    for (auto _ : state) {
        e.engine->Render(buffer.data(), Frames);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.counters["realtime_x"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * Frames / e.engine->SampleRate(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RenderSilentPeriod);

} // namespace

BENCHMARK_MAIN();

