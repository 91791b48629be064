#pragma once

#include "MidiPlatform.h"
#include "SynthEngine.h"

// A platform whose only device is the mapper, played by a SynthEngine with
// no audio driver: the synthesizer's cost without needing a sound card.
class EngineMidiPlatform : public MidiPlatform {
public:
    explicit EngineMidiPlatform(SynthEngine& engine) : engine(engine) {}

    int DeviceCount() override { return 0; }
    MidiResult DeviceName(int id, std::string& name) override {
        if (id != MidiMapperId) return midi_result::BadDeviceId;
        name = "engine";
        return midi_result::NoError;
    }
    MidiResult Open(int id, MidiHandle& handle) override {
        if (id != MidiMapperId) return midi_result::BadDeviceId;
        handle = 1;
        return midi_result::NoError;
    }
    MidiResult ShortMessage(MidiHandle handle, std::uint32_t word) override {
        if (handle != 1) return midi_result::InvalidHandle;
        return engine.Play(word, error);
    }
    MidiResult Close(MidiHandle handle) override {
        return handle == 1 ? midi_result::NoError : midi_result::InvalidHandle;
    }
    std::string ErrorText(MidiResult code) override { return "error " + std::to_string(code) + ": " + error; }

private:
    SynthEngine& engine;
    std::string error;
};
