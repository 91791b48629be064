#pragma once

#include "JackServer.h"
#include "SynthEngine.h"

#include <memory>
#include <string>
#include <vector>

// Plays a SynthEngine through the first FluidSynth audio driver that opens.
// The period size and count keep the output latency at 8 ms at 48 kHz.
class SynthAudioOutput {
public:
    static constexpr int PeriodSize = 192;
    static constexpr int Periods = 2;

    // pipewire (when FluidSynth has it), pulseaudio, jack, alsa.
    static std::vector<std::string> DefaultDrivers();

    // Tries `drivers` in order. "jack" is only tried while a JACK server is
    // running, and then connects to the system's playback ports. nullptr
    // and `error` (naming the drivers tried and why the last one failed)
    // when none opens.
    static std::unique_ptr<SynthAudioOutput> Open(SynthEngine& engine, const std::vector<std::string>& drivers,
                                                  std::string& error);
    ~SynthAudioOutput();
    SynthAudioOutput(const SynthAudioOutput&) = delete;
    SynthAudioOutput& operator=(const SynthAudioOutput&) = delete;

    const std::string& Driver() const { return driver; }

    // Why the output no longer plays (its JACK server stopped), or "".
    std::string Lost();

private:
    SynthAudioOutput(fluid_audio_driver_t* audio, std::string driver) : audio(audio), driver(std::move(driver)) {}

    fluid_audio_driver_t* audio;
    std::string driver;
    std::unique_ptr<JackPortWatch> serverWatch; // jack only
};
