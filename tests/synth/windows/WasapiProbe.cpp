// Plays the built-in synthesizer through WASAPI as the program does, for
// scripts/windows/synth-under-wine.sh, which records the sound at a
// PulseAudio sink's monitor and checks it: note 60, then silence until the
// stream has stopped, then note 69. Prints what it saw; exit code 0 when
// the stream stopped after the silence and played again.

#include "SoundFontSearch.h"
#include "SynthEngine.h"
#include "WasapiOutput.h"

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

namespace {

std::filesystem::path ProgramFolder() {
    wchar_t path[MAX_PATH * 4] = {};
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH * 4);
    return std::filesystem::path(std::wstring(path, length)).parent_path();
}

void Play(SynthEngine& engine, std::uint32_t word) {
    std::string error;
    if (engine.Play(word, error) != 0) std::printf("play %06x failed: %s\n", static_cast<unsigned>(word), error.c_str());
}

} // namespace

// "vanish": the endpoint is taken away and given back by the script
// (scripts/windows/synth-under-wine.sh kills the PulseAudio server at
// "ready" and starts it again at "lost"). Notes are played as a user would,
// one every 300 ms, each asking first whether the output is lost; exit code
// 0 once it plays again, its last note (69) heard by the script.
int Vanish(SynthEngine& engine, WasapiOutput& output) {
    using namespace std::chrono;
    const auto note = [&](std::uint32_t on) {
        Play(engine, on);
        std::this_thread::sleep_for(milliseconds(150));
        Play(engine, on & 0xFFFF);
        std::this_thread::sleep_for(milliseconds(150));
    };
    note(0x643C90);
    std::printf("ready\n");
    std::fflush(stdout);
    const auto ready = steady_clock::now();
    std::string lost;
    while ((lost = output.Lost()).empty() && steady_clock::now() - ready < seconds(20)) note(0x643C90);
    std::printf("lost '%s'\n", lost.c_str());
    std::fflush(stdout);
    if (lost.empty()) return 1;
    const auto gone = steady_clock::now();
    while (!output.Lost().empty() && steady_clock::now() - gone < seconds(30)) note(0x643C90);
    const bool back = output.Lost().empty();
    std::printf("back %s after %lld ms\n", back ? "yes" : "no",
                static_cast<long long>(duration_cast<milliseconds>(steady_clock::now() - gone).count()));
    std::fflush(stdout);
    // Silence, then the note the script listens for.
    std::this_thread::sleep_for(milliseconds(4500));
    Play(engine, 0x644590);
    std::this_thread::sleep_for(milliseconds(1500));
    Play(engine, 0x004580);
    std::this_thread::sleep_for(milliseconds(300));
    std::printf("lost '%s'\n", output.Lost().c_str());
    return back && output.Lost().empty() ? 0 : 1;
}

int main(int argc, char** argv) {
    using namespace std::chrono;
    const auto candidates = SoundFontCandidates(ProgramFolder());
    const auto soundFont = FindSoundFont(candidates);
    if (!soundFont) {
        std::printf("no soundfont: %s\n", MissingSoundFontText(candidates).c_str());
        return 2;
    }
    std::string error;
    auto engine = SynthEngine::Create(*soundFont, SynthEngineOptions{}, error);
    if (!engine) {
        std::printf("engine: %s\n", error.c_str());
        return 2;
    }
    auto output = WasapiOutput::Open(*engine, error);
    if (!output) {
        std::printf("output: %s\n", error.c_str());
        return 2;
    }
    std::printf("soundfont %s\n", Utf8Path(*soundFont).c_str());
    if (argc > 1 && std::string(argv[1]) == "vanish") return Vanish(*engine, *output);
    std::this_thread::sleep_for(milliseconds(300));
    Play(*engine, 0x0000C0);
    Play(*engine, 0x643C90);
    // Held long: under Wine the very first start of a stream loses its first
    // ~0.8 s on the way to PulseAudio; a restart after a pause loses nothing.
    std::this_thread::sleep_for(milliseconds(2500));
    Play(*engine, 0x003C80);
    const auto released = steady_clock::now();
    while (!output->Paused() && steady_clock::now() - released < seconds(12)) std::this_thread::sleep_for(milliseconds(20));
    const bool paused = output->Paused();
    std::printf("paused %s after %lld ms\n", paused ? "yes" : "no",
                static_cast<long long>(duration_cast<milliseconds>(steady_clock::now() - released).count()));
    std::this_thread::sleep_for(milliseconds(500));
    Play(*engine, 0x644590);
    std::this_thread::sleep_for(milliseconds(100));
    const bool resumed = !output->Paused();
    std::printf("resumed %s\n", resumed ? "yes" : "no");
    std::this_thread::sleep_for(milliseconds(700));
    Play(*engine, 0x004580);
    std::this_thread::sleep_for(milliseconds(300));
    std::printf("buffer %d frames, held at most %d frames at %.0f Hz\n", output->BufferedFrames(), output->HeldFrames(),
                engine->SampleRate());
    std::printf("period %d frames, %s\n", output->PeriodFrames(),
                output->SmallPeriod() ? "the smallest engine period (IAudioClient3)" : "the default (IAudioClient)");
    std::printf("lost '%s'\n", output->Lost().c_str());
    return paused && resumed && output->Lost().empty() ? 0 : 1;
}
