/*
 * Implements the Windows built-in synthesizer: a FluidSynth engine loaded from the first usable
 * soundfont, played through a WASAPI output. Open creates the engine once and keeps it, but
 * reopens the output whenever the current one reports itself lost. Play calls the engine without
 * the mutex, relying on Open having succeeded; the mutex orders Open against Lost.
 */
#include "SystemSynthesizer.h"
#include "Verbatim.h"

#include "SoundFontSearch.h"
#include "SynthEngine.h"
#include "WasapiOutput.h"

#include <mutex>

namespace {

class SystemSynthesizer final : public BuiltInSynthesizer {
public:
    explicit SystemSynthesizer(std::vector<std::filesystem::path> candidates) : candidates(std::move(candidates)) {}

    ~SystemSynthesizer() override {
        output.reset(); // its render thread first
    }

    std::string Missing() override {
        return FindSoundFont(candidates) ? std::string() : MissingSoundFontText(candidates);
    }

    MidiResult Open(std::string& error) override {
        std::lock_guard lock(mutex);
        // A failed load leaves engine null, so the next Open searches for a soundfont again.
        if (!engine) {
            const auto soundFont = FindSoundFont(candidates);
            if (!soundFont) {
                error = MissingSoundFontText(candidates);
                return midi_result::BadDeviceId;
            }
            engine = SynthEngine::Create(*soundFont, SynthEngineOptions{}, error);
            if (!engine) return midi_result::Error;
        }
        // A working output is kept, so repeated Opens cost only this check; a lost one is dropped
        // and reopened.
        if (output && !output->Lost().empty()) output.reset();
        if (!output) {
            std::string why;
            output = WasapiOutput::Open(*engine, why);
            if (!output) {
                error = "无法打开音频输出（WASAPI）：" + Verbatim(why);
                return midi_result::NoDriver;
            }
        }
        return midi_result::NoError;
    }

    MidiResult Play(std::uint32_t word, std::string& error) override {
        // Only after a successful Open, which is never undone while a
        // handle plays: the engine is there.
        return engine->Play(word, error);
    }

    std::string Lost() override {
        std::lock_guard lock(mutex);
        return output ? output->Lost() : std::string();
    }

private:
    const std::vector<std::filesystem::path> candidates;
    std::mutex mutex; // engine and output against Lost from the senders
    std::unique_ptr<SynthEngine> engine;
    std::unique_ptr<WasapiOutput> output;
};

} // namespace

std::unique_ptr<BuiltInSynthesizer> CreateSystemSynthesizer(std::vector<std::filesystem::path> soundFontCandidates) {
    return std::make_unique<SystemSynthesizer>(std::move(soundFontCandidates));
}
