#pragma once

#include "MidiResult.h"

#include <fluidsynth.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

struct SynthEngineOptions {
    double sampleRate = 48000.0;
    bool reverb = true;
    bool chorus = true;
    // FluidSynth's own default (0.2) plays far below a system GM synthesizer.
    // With TimGM6mb this puts C4 on the piano at velocity 127 near -12 dBFS,
    // the loudest level at which the shipped song at velocity 127 (on the
    // glockenspiel, high up) still stays below full scale.
    double gain = 1.27;
};

// A General MIDI synthesizer (FluidSynth) with one soundfont loaded. It
// plays packed short messages and renders audio on request; playing through
// a sound card is SynthAudioOutput's job, so the engine also works offline.
class SynthEngine {
public:
    // Loads `soundFont`. nullptr and `error` set when that fails.
    static std::unique_ptr<SynthEngine> Create(const std::filesystem::path& soundFont,
                                               const SynthEngineOptions& options, std::string& error);
    ~SynthEngine();
    SynthEngine(const SynthEngine&) = delete;
    SynthEngine& operator=(const SynthEngine&) = delete;

    // Plays one short message (status | data1 << 8 | data2 << 16). NoError,
    // or InvalidParameter for data bytes above 127 and status bytes that
    // are not messages, or Error with `error` set when FluidSynth refuses.
    MidiResult Play(std::uint32_t word, std::string& error);

    // Renders `frames` stereo frames, interleaved left/right, into `out`
    // (2 * frames floats). False when FluidSynth fails.
    bool Render(float* out, int frames);

    // The audio driver's render call: `frames` frames into the two channel
    // buffers, reverb and chorus mixed in. Once no voice has sounded and the
    // output has stayed below hearing for QuietFrames, it only clears the
    // buffers, until the next message arrives. True when it rendered.
    // Called from one audio thread at a time; Play may run meanwhile, and
    // this never waits for it.
    bool RenderPeriod(int frames, float* left, float* right);

    // How long the output must stay quiet before rendering stops: longer
    // than the chorus delay line and the reverb's own pre-delay.
    static constexpr int QuietFrames = 9600;
    // Below the least step of 16-bit audio.
    static constexpr float QuietLevel = 1.0f / 65536.0f;

    double SampleRate() const;

    // The messages played so far (any thread).
    std::uint64_t MessageCount() const { return messages.load(); }

    // Called after each message has been counted, on the thread that played
    // it: an audio output that has paused wakes for it. Keep it short; an
    // empty function removes it.
    void SetMessageListener(std::function<void()> listener);

    fluid_settings_t* Settings() { return settings; }
    fluid_synth_t* Synth() { return synth; }

private:
    MidiResult PlayMessage(std::uint32_t word, std::string& error);

    SynthEngine(fluid_settings_t* settings, fluid_synth_t* synth) : settings(settings), synth(synth) {}

    fluid_settings_t* settings;
    fluid_synth_t* synth;

    // Counts the messages played, so the renderer wakes for each one.
    std::atomic<std::uint64_t> messages{0};
    std::mutex listenerMutex;
    std::function<void()> listener; // guarded by listenerMutex
    // The renderer's own state (audio thread only).
    bool asleep = false;
    std::uint64_t asleepAt = 0;
    int quietFrames = 0;
    // Reverb and chorus, kept apart from the dry sound until it is checked.
    std::array<float, 1024> effectLeft{}, effectRight{};
};
