/*
 * Picks and opens the synthesizer's audio output by walking the caller's driver list in order.
 * Unavailable screens each name first. "pipewire" and "pulseaudio" then go to their own
 * libpipewire and libpulse outputs. Every other driver is configured on the engine's FluidSynth
 * settings and opened with new_fluid_audio_driver2, which renders through RenderForDriver. The
 * first driver that opens is wrapped in a SynthAudioOutput that records the driver name and
 * buffered frames; JACK also needs a server watch, which Lost consults.
 */
#include "SynthAudioOutput.h"
#include "Verbatim.h"

#include "AudioClientName.h"
#include "LibraryLog.h"

#include <algorithm>
#include <cstdlib>
#include <set>

namespace {

// Callback for fluid_settings_foreach_option: `data` is the set being filled, so a name that
// arrives twice becomes one entry.
void CollectOption(void* data, const char*, const char* option) {
    static_cast<std::set<std::string>*>(data)->insert(option);
}

std::set<std::string> AvailableDrivers(fluid_settings_t* settings) {
    std::set<std::string> drivers;
    // Gathers every value FluidSynth accepts for audio.driver.
    fluid_settings_foreach_option(settings, "audio.driver", &drivers, CollectOption);
    return drivers;
}

// Why `driver` cannot be tried at all, or "" when it can.
std::string Unavailable(const std::string& driver, const std::set<std::string>& available,
                        JackServerLink* jack) {
    // "pipewire" and "pulseaudio" skip the FluidSynth check because Open serves them through its
    // own outputs.
    if (driver != "pipewire" && driver != "pulseaudio" && !available.count(driver)) return "FluidSynth 不支持此驱动";
    // A null `jack` always rules JACK out.
    if (driver == "jack" && (!jack || !jack->ServerRunning())) return "JACK 服务器未运行";
    // A PulseAudio server named outright is the one meant, even on a
    // desktop that also runs PipeWire.
    if (driver == "pipewire" && std::getenv("PULSE_SERVER") && !std::getenv("PIPEWIRE_REMOTE") &&
        !std::getenv("PIPEWIRE_RUNTIME_DIR"))
        return "PULSE_SERVER 指定了 PulseAudio 服务器";
    return {};
}

// Stops at the first setting FluidSynth refuses, because && short-circuits. The two JACK settings
// are applied and checked only for "jack"; for "alsa" only the driver, period size 128 and periods
// 3 are set.
bool Configure(fluid_settings_t* settings, const std::string& driver) {
    return fluid_settings_setstr(settings, "audio.driver", driver.c_str()) == FLUID_OK &&
           fluid_settings_setint(settings, "audio.period-size", SynthAudioOutput::PeriodSize) == FLUID_OK &&
           fluid_settings_setint(settings, "audio.periods", SynthAudioOutput::Periods) == FLUID_OK &&
           (driver != "jack" || fluid_settings_setint(settings, "audio.jack.autoconnect", 1) == FLUID_OK) &&
           (driver != "jack" || fluid_settings_setstr(settings, "audio.jack.id", AudioClientName) == FLUID_OK);
}

// The drivers' render call. Buffers beyond the first stereo pair (none with
// the settings above) are cleared.
int RenderForDriver(void* data, int frames, int effectCount, float* effects[], int outputCount, float* outputs[]) {
    // The engine writes only the first output pair, so every other buffer the driver passes is
    // zeroed here rather than left as it was.
    for (int i = 0; i < effectCount; ++i) {
        if (effects[i]) std::fill_n(effects[i], frames, 0.0f);
    }
    for (int i = 2; i < outputCount; ++i) {
        if (outputs[i]) std::fill_n(outputs[i], frames, 0.0f);
    }
    // With fewer than two outputs nothing is rendered, yet FLUID_OK is still returned.
    if (outputCount >= 2) static_cast<SynthEngine*>(data)->RenderPeriod(frames, outputs[0], outputs[1]);
    return FLUID_OK;
}

} // namespace

std::vector<std::string> SynthAudioOutput::DefaultDrivers() {
    return {"pipewire", "pulseaudio", "jack", "alsa"};
}

std::unique_ptr<SynthAudioOutput> SynthAudioOutput::Open(SynthEngine& engine, const std::vector<std::string>& drivers,
                                                         JackServerLink* jack, std::string& error) {
    library_log::Install();
    const std::set<std::string> available = AvailableDrivers(engine.Settings());
    std::string tried;
    // Survives as the reason only when `drivers` is empty.
    std::string lastReason = "没有可尝试的音频驱动";
    for (const std::string& driver : drivers) {
        // Every name is listed, skipped ones too, joined by the Chinese enumeration comma:
        // "pipewire、pulseaudio、jack".
        if (!tried.empty()) tried += "、";
        tried += driver;
        // Each attempt overwrites lastReason, so the final error carries only the last driver's
        // reason.
        lastReason = Unavailable(driver, available, jack);
        if (!lastReason.empty()) continue;

        if (driver == "pipewire") {
            auto pipewire = PipeWireOutput::Open(engine, PipeWireStreamOptions{.quantumFrames = PeriodSize}, lastReason);
            if (!pipewire) continue;
            // A null FluidSynth driver marks a library-backed output, and the destructor then has
            // nothing to delete.
            std::unique_ptr<SynthAudioOutput> output(new SynthAudioOutput(nullptr, driver));
            output->bufferedFrames = pipewire->BufferedFrames();
            output->pipewire = std::move(pipewire);
            return output;
        }
        if (driver == "pulseaudio") {
            auto pulse = PulseAudioOutput::Open(engine, PulseStreamOptions{.periodFrames = PeriodSize, .periods = Periods}, lastReason);
            if (!pulse) continue;
            std::unique_ptr<SynthAudioOutput> output(new SynthAudioOutput(nullptr, driver));
            output->bufferedFrames = pulse->BufferedFrames();
            output->pulse = std::move(pulse);
            return output;
        }
        // The log count is marked before configuring, so only errors FluidSynth logs during this
        // attempt become the reason.
        const std::uint64_t mark = library_log::Mark();
        if (!Configure(engine.Settings(), driver)) {
            lastReason = "无法设置音频参数";
            continue;
        }
        if (fluid_audio_driver_t* audio = new_fluid_audio_driver2(engine.Settings(), RenderForDriver, &engine)) {
            std::unique_ptr<SynthAudioOutput> output(new SynthAudioOutput(audio, driver));
            if (driver != "jack") {
                // The value is taken from the requested settings, not read back: 128 × 3 = 384
                // frames.
                output->bufferedFrames = PeriodSize * Periods;
                return output;
            }
            // `jack` is non-null here, since Unavailable passes "jack" only with a running server;
            // JACK plays at the server's period, so the count comes from the link.
            output->bufferedFrames = jack->BufferFrames();
            output->serverWatch = jack->WatchServer(lastReason);
            if (output->serverWatch) return output;
            // Leaving this scope destroys `output`, which deletes the FluidSynth driver before the
            // next driver is tried.
            continue; // the server went away just now
        }
        // Holds at most the last two FluidSynth errors logged since the mark.
        lastReason = Verbatim(library_log::ErrorsSince(mark));
        if (lastReason == Verbatim("")) lastReason.clear();
        if (lastReason.empty()) lastReason = "驱动无法打开";
    }
    // The loop ends only after the last listed driver, so the reason belongs to it; an empty list
    // gives no driver prefix.
    const std::string lastDriver = drivers.empty() ? std::string() : drivers.back();
    error = "无法打开任何音频输出（已尝试：" + tried + "）。" + (lastDriver.empty() ? "" : lastDriver + "：") + lastReason;
    return nullptr;
}

// The FluidSynth driver is deleted first. The other members are then released in this explicit
// order rather than in reverse declaration order.
SynthAudioOutput::~SynthAudioOutput() {
    if (audio) delete_fluid_audio_driver(audio);
    serverWatch.reset();
    pulse.reset();
    pipewire.reset();
}

// Only one of the three members is set for an output; plain FluidSynth drivers such as ALSA report
// "".
std::string SynthAudioOutput::Lost() {
    if (serverWatch) return serverWatch->Lost();
    if (pipewire) return pipewire->Lost();
    return pulse ? pulse->Lost() : std::string();
}
