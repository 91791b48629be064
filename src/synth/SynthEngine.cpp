#include "SynthEngine.h"
#include "Verbatim.h"

#include "LibraryLog.h"
#include "ShortMessage.h"
#include "SoundFontSearch.h"

#include <algorithm>
#include <cmath>

namespace {

std::string FailureText(const char* call, std::uint64_t mark) {
    std::string text = std::string(call) + " 失败";
    const std::string why = library_log::ErrorsSince(mark);
    if (!why.empty()) text += "：" + Verbatim(why);
    return text;
}

} // namespace

std::unique_ptr<SynthEngine> SynthEngine::Create(const std::filesystem::path& soundFont,
                                                 const SynthEngineOptions& options, std::string& error) {
    library_log::Install();
    if (!IsSoundFont2File(soundFont)) {
        error = "不是 SoundFont 2 音色库：" + Verbatim(Utf8Path(soundFont));
        return nullptr;
    }
    const std::uint64_t mark = library_log::Mark();

    fluid_settings_t* settings = new_fluid_settings();
    if (!settings) {
        error = FailureText("new_fluid_settings", mark);
        return nullptr;
    }
    // Every sample is read when the soundfont opens (on the opening
    // thread), none when a preset is selected: a program change or a MIDI
    // reset then never reads the disk under the locks a note needs. The
    // price is memory: about 13 MB for TimGM6mb (7 MB read preset by
    // preset), about 150 MB for FluidR3_GM (27 MB).
    const bool configured = fluid_settings_setint(settings, "synth.dynamic-sample-loading", 0) == FLUID_OK &&
                            fluid_settings_setnum(settings, "synth.sample-rate", options.sampleRate) == FLUID_OK &&
                            fluid_settings_setint(settings, "synth.reverb.active", options.reverb) == FLUID_OK &&
                            fluid_settings_setint(settings, "synth.chorus.active", options.chorus) == FLUID_OK &&
                            fluid_settings_setnum(settings, "synth.gain", options.gain) == FLUID_OK;
    if (!configured) {
        error = FailureText("fluid_settings_set", mark);
        delete_fluid_settings(settings);
        return nullptr;
    }
    fluid_synth_t* synth = new_fluid_synth(settings);
    if (!synth) {
        error = FailureText("new_fluid_synth", mark);
        delete_fluid_settings(settings);
        return nullptr;
    }
    std::unique_ptr<SynthEngine> engine(new SynthEngine(settings, synth));
    // FluidSynth takes file names in UTF-8 on every system.
    if (fluid_synth_sfload(synth, Utf8Path(soundFont).c_str(), 1) == FLUID_FAILED) {
        error = FailureText(("加载音色库 " + Verbatim(Utf8Path(soundFont))).c_str(), mark);
        return nullptr;
    }
    return engine;
}

SynthEngine::~SynthEngine() {
    delete_fluid_synth(synth);
    delete_fluid_settings(settings);
}

MidiResult SynthEngine::Play(std::uint32_t word, std::string& error) {
    const MidiResult result = PlayMessage(word, error);
    // After FluidSynth has the message: a renderer that sees the new count
    // renders at least one more period, and that period holds the message.
    // Sequentially consistent: a paused output's check (StreamCork) relies on it.
    messages.fetch_add(1);
    std::lock_guard lock(listenerMutex);
    if (listener) listener();
    return result;
}

MidiResult SynthEngine::PlayMessage(std::uint32_t word, std::string& error) {
    const ShortMessage m = ShortMessage::Unpack(word);
    if (m.status < 0x80 || m.data1 > 127 || m.data2 > 127) return midi_result::InvalidParameter;

    const std::uint64_t mark = library_log::Mark();
    const int channel = m.Channel();
    int result = FLUID_OK;
    const char* call = nullptr;
    switch (m.Kind()) {
    case 0x80:
        // FluidSynth reports a failure when no voice was sounding the key.
        // With the arguments in range, that is the only way it fails, and a
        // note-off for a silent key is not an error.
        fluid_synth_noteoff(synth, channel, m.data1);
        return midi_result::NoError;
    case 0x90:
        if (m.data2 == 0) {
            fluid_synth_noteoff(synth, channel, m.data1); // see note-off above
            return midi_result::NoError;
        }
        result = fluid_synth_noteon(synth, channel, m.data1, m.data2);
        call = "fluid_synth_noteon";
        break;
    case 0xA0:
        result = fluid_synth_key_pressure(synth, channel, m.data1, m.data2);
        call = "fluid_synth_key_pressure";
        break;
    case 0xB0:
        result = fluid_synth_cc(synth, channel, m.data1, m.data2);
        call = "fluid_synth_cc";
        break;
    case 0xC0:
        result = fluid_synth_program_change(synth, channel, m.data1);
        call = "fluid_synth_program_change";
        break;
    case 0xD0:
        result = fluid_synth_channel_pressure(synth, channel, m.data1);
        call = "fluid_synth_channel_pressure";
        break;
    case 0xE0:
        result = fluid_synth_pitch_bend(synth, channel, m.data1 | (m.data2 << 7));
        call = "fluid_synth_pitch_bend";
        break;
    default: // system messages
        if (m.status == 0xFF) {
            result = fluid_synth_system_reset(synth);
            call = "fluid_synth_system_reset";
            break;
        }
        // Other system common and real-time messages mean nothing to a
        // synthesizer without a sequencer; SysEx cannot be a short message.
        return ShortMessageLength(m.status) == 0 ? midi_result::InvalidParameter : midi_result::NoError;
    }
    if (result == FLUID_FAILED) {
        error = FailureText(call, mark);
        return midi_result::Error;
    }
    return midi_result::NoError;
}

bool SynthEngine::Render(float* out, int frames) {
    return fluid_synth_write_float(synth, frames, out, 0, 2, out, 1, 2) == FLUID_OK;
}

bool SynthEngine::RenderPeriod(int frames, float* left, float* right) {
    std::fill_n(left, frames, 0.0f);
    std::fill_n(right, frames, 0.0f);
    const std::uint64_t seen = messages.load(std::memory_order_acquire);
    if (asleep && seen == asleepAt) return false;
    asleep = false;

    // Whether a voice sounds is read from the voices' own (dry) sound, which
    // is exactly zero once none plays: asking FluidSynth for its voice count
    // takes its lock, which a program change holds while it reads samples
    // from disk, and the audio thread would wait for it. Reverb and chorus
    // render beside the dry sound and are mixed in after.
    bool voiceSounds = false;
    float peak = 0.0f;
    for (int done = 0; done < frames;) {
        const int chunk = std::min(frames - done, static_cast<int>(effectLeft.size()));
        std::fill_n(effectLeft.begin(), chunk, 0.0f);
        std::fill_n(effectRight.begin(), chunk, 0.0f);
        float* dry[2] = {left + done, right + done};
        float* effects[4] = {effectLeft.data(), effectRight.data(), effectLeft.data(), effectRight.data()};
        if (fluid_synth_process(synth, chunk, 4, effects, 2, dry) != FLUID_OK) return true;
        for (int i = 0; i < chunk; ++i) {
            float& l = left[done + i];
            float& r = right[done + i];
            voiceSounds = voiceSounds || l != 0.0f || r != 0.0f;
            l += effectLeft[i];
            r += effectRight[i];
            peak = std::max({peak, std::fabs(l), std::fabs(r)});
        }
        done += chunk;
    }
    if (peak >= QuietLevel || voiceSounds) {
        quietFrames = 0;
    } else if ((quietFrames += frames) >= QuietFrames) {
        asleep = true;
        asleepAt = seen; // a message after `seen` wakes the next period
        quietFrames = 0;
    }
    return true;
}

void SynthEngine::SetMessageListener(std::function<void()> next) {
    std::lock_guard lock(listenerMutex);
    listener = std::move(next);
}

double SynthEngine::SampleRate() const {
    double rate = 0;
    fluid_settings_getnum(settings, "synth.sample-rate", &rate);
    return rate;
}
