#pragma once

#include "MidiResult.h"

#include <fluidsynth.h>

#include <cstdint>
#include <filesystem>
#include <memory>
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

    double SampleRate() const;

    fluid_settings_t* Settings() { return settings; }
    fluid_synth_t* Synth() { return synth; }

private:
    SynthEngine(fluid_settings_t* settings, fluid_synth_t* synth) : settings(settings), synth(synth) {}

    fluid_settings_t* settings;
    fluid_synth_t* synth;
};
