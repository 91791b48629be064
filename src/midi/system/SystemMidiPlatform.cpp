#include "SystemMidiPlatform.h"

#include "ErrorTexts.h"
#include "LibraryLog.h"
#include "PortOutput.h"
#include "SoundFontSearch.h"
#include "SynthAudioOutput.h"
#include "SynthEngine.h"

#include <cstdio>
#include <map>

namespace {

constexpr const char* MapperName = "内置 GM 合成器";

class LinuxMidiPlatform final : public MidiPlatform {
public:
    LinuxMidiPlatform(std::vector<std::filesystem::path> soundFontCandidates, std::vector<std::string> audioDrivers)
        : soundFontCandidates(std::move(soundFontCandidates)), audioDrivers(std::move(audioDrivers)) {
        library_log::Install();
    }

    int DeviceCount() override {
        ReleaseLostDevices();
        TakeSnapshot();
        return static_cast<int>(ports.size());
    }

    MidiResult DeviceName(int id, std::string& name) override {
        if (id == MidiMapperId) {
            // Always listed, as the mapper is: without a soundfont its open
            // says what is missing.
            name = MapperName;
            return midi_result::NoError;
        }
        if (!snapshotTaken) {
            ReleaseLostDevices();
            TakeSnapshot();
        }
        if (id < 0 || static_cast<std::size_t>(id) >= ports.size()) return Fail(midi_result::BadDeviceId, NotListed(id));
        name = ports[static_cast<std::size_t>(id)].name;
        return midi_result::NoError;
    }

    MidiResult Open(int id, MidiHandle& handle) override {
        ReleaseLostDevices();
        OpenDevice device;
        if (id == MidiMapperId) {
            if (MidiResult result = OpenSynthesizer(device); result != midi_result::NoError) return result;
        } else {
            if (!snapshotTaken) TakeSnapshot();
            if (id < 0 || static_cast<std::size_t>(id) >= ports.size()) return Fail(midi_result::BadDeviceId, NotListed(id));
            MidiResult code = midi_result::Error;
            std::string error;
            device.port = PortOutput::Open(ports[static_cast<std::size_t>(id)], code, error);
            if (!device.port) return Fail(code, std::move(error));
        }
        handle = nextHandle++;
        open.emplace(handle, std::move(device));
        return midi_result::NoError;
    }

    MidiResult ShortMessage(MidiHandle handle, std::uint32_t word) override {
        auto found = open.find(handle);
        if (found == open.end()) return Fail(midi_result::InvalidHandle, {});
        OpenDevice& device = found->second;
        // A dead JACK server no longer drains RtMidi's queue; sending into it
        // would lose the message and, once the queue is full, block.
        if (!ReleaseIfLost(device)) return Fail(midi_result::NoDriver, device.lostReason);
        std::string error;
        const MidiResult result = device.engine ? device.engine->Play(word, error) : device.port->Send(word, error);
        if (result == midi_result::NoError) return result;
        if (error.empty()) {
            char text[64];
            std::snprintf(text, sizeof text, "短消息 0x%06X", static_cast<unsigned>(word));
            error = text;
        }
        return Fail(result, std::move(error));
    }

    MidiResult Close(MidiHandle handle) override {
        auto found = open.find(handle);
        if (found == open.end()) return Fail(midi_result::InvalidHandle, {});
        OpenDevice device = std::move(found->second);
        open.erase(found);
        return midi_result::NoError; // `device` shuts down here
    }

    std::string ErrorText(MidiResult code) override {
        return texts.Text(code);
    }

private:
    struct OpenDevice {
        // The audio output reads from the engine, so it is declared after
        // it and goes first.
        std::unique_ptr<SynthEngine> engine;
        std::unique_ptr<SynthAudioOutput> audio;
        std::unique_ptr<PortOutput> port;
        // Why the device went away while open; its outputs are gone then.
        std::string lostReason;
    };

    // Checks whether `device` is still there; if it has gone, shuts its
    // outputs down and keeps the reason. False when it has gone.
    static bool ReleaseIfLost(OpenDevice& device) {
        if (!device.lostReason.empty()) return false;
        std::string lost = device.port ? device.port->Lost() : device.audio ? device.audio->Lost() : std::string();
        if (lost.empty()) return true;
        device.port.reset();
        device.audio.reset();
        device.engine.reset();
        device.lostReason = std::move(lost);
        return false;
    }

    // Every JACK client of a stopped server has to be closed before the
    // next client is opened (see JackPortWatch), so this runs before
    // anything that may open one.
    void ReleaseLostDevices() {
        for (auto& entry : open) ReleaseIfLost(entry.second);
    }

    void TakeSnapshot() {
        ports = ListOutputPorts();
        snapshotTaken = true;
    }

    MidiResult Fail(MidiResult code, std::string detail) {
        texts.Remember(code, std::move(detail));
        return code;
    }

    std::string NotListed(int id) const {
        return "设备 " + std::to_string(id) + " 不在设备列表中（共 " + std::to_string(ports.size()) + " 个端口）";
    }

    MidiResult OpenSynthesizer(OpenDevice& device) {
        const std::optional<std::filesystem::path> soundFont = FindSoundFont(soundFontCandidates);
        if (!soundFont) return Fail(midi_result::BadDeviceId, MissingSoundFontText(soundFontCandidates));
        std::string error;
        device.engine = SynthEngine::Create(*soundFont, SynthEngineOptions{}, error);
        if (!device.engine) return Fail(midi_result::Error, std::move(error));
        device.audio = SynthAudioOutput::Open(*device.engine, audioDrivers, error);
        if (!device.audio) return Fail(midi_result::NoDriver, std::move(error));
        return midi_result::NoError;
    }

    const std::vector<std::filesystem::path> soundFontCandidates;
    const std::vector<std::string> audioDrivers;

    std::vector<PortInfo> ports; // the snapshot of the last DeviceCount
    bool snapshotTaken = false;
    std::map<MidiHandle, OpenDevice> open;
    MidiHandle nextHandle = 1;
    ErrorTexts texts;
};

} // namespace

std::unique_ptr<MidiPlatform> CreateSystemMidiPlatform(const std::filesystem::path& applicationDirectory) {
    return CreateSystemMidiPlatform(SoundFontCandidates(applicationDirectory), SynthAudioOutput::DefaultDrivers());
}

std::unique_ptr<MidiPlatform> CreateSystemMidiPlatform(std::vector<std::filesystem::path> soundFontCandidates,
                                                       std::vector<std::string> audioDrivers) {
    return std::make_unique<LinuxMidiPlatform>(std::move(soundFontCandidates), std::move(audioDrivers));
}
