#pragma once

#include "JackServerLink.h"
#include "PipeWireOutput.h"
#include "PulseAudioOutput.h"
#include "SynthEngine.h"

#include <memory>
#include <string>
#include <vector>

// Plays a SynthEngine through the first audio output that opens: PipeWire
// through libpipewire, PulseAudio (also PipeWire's PulseAudio server) through
// libpulse, the others through FluidSynth's audio drivers. All render through SynthEngine::RenderPeriod so
// that a silent synthesizer costs next to nothing.
class SynthAudioOutput {
public:
    // ALSA and PulseAudio: three periods of 128 frames, 8 ms at 48 kHz (two
    // periods drop out on a busy desktop); PulseAudio's stream is corked
    // after a while of silence (PulseStreamOptions). PipeWire: the graph is
    // asked for a cycle of one period, and the stream made inactive after
    // silence (PipeWireStreamOptions). JACK plays at the server's own period
    // and sample rate.
    static constexpr int PeriodSize = 128;
    static constexpr int Periods = 3;

    // pipewire (libpipewire: fails at once where no PipeWire server runs),
    // pulseaudio (libpulse), jack, alsa (FluidSynth's drivers).
    static std::vector<std::string> DefaultDrivers();

    // Tries `drivers` in order. "jack" is only tried while `jack` (may be
    // null) is connected to a running server, and then connects to the
    // system's playback ports. nullptr and `error` (naming the drivers tried and why
    // the last one failed) when none opens.
    static std::unique_ptr<SynthAudioOutput> Open(SynthEngine& engine, const std::vector<std::string>& drivers,
                                                  JackServerLink* jack, std::string& error);
    ~SynthAudioOutput();
    SynthAudioOutput(const SynthAudioOutput&) = delete;
    SynthAudioOutput& operator=(const SynthAudioOutput&) = delete;

    const std::string& Driver() const { return driver; }

    // Frames buffered between the synthesizer and the sound card.
    int BufferedFrames() const { return bufferedFrames; }

    // Why the output no longer plays (its JACK server stopped, its PipeWire
    // or PulseAudio connection or stream ended), or "".
    std::string Lost();

private:
    SynthAudioOutput(fluid_audio_driver_t* audio, std::string driver) : audio(audio), driver(std::move(driver)) {}

    fluid_audio_driver_t* audio; // null for pipewire and pulseaudio
    std::string driver;
    int bufferedFrames = 0;
    std::unique_ptr<JackServerLink::ServerWatch> serverWatch; // jack only
    std::unique_ptr<PulseAudioOutput> pulse;    // pulseaudio only
    std::unique_ptr<PipeWireOutput> pipewire;   // pipewire only
};
