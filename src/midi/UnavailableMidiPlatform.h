#pragma once

#include "MidiPlatform.h"

#include <string>

// Stands in when the system's platform cannot be had at all (its module is
// missing or broken): the built-in synthesizer is still listed first, as
// always, and choosing it says why nothing can play.
class UnavailableMidiPlatform : public MidiPlatform {
public:
    UnavailableMidiPlatform(std::string mapperName, std::string reason)
        : mapperName(std::move(mapperName)), reason(std::move(reason)) {}

    int DeviceCount() override { return 0; }

    MidiResult DeviceName(int id, std::string& name) override {
        if (id != MidiMapperId) return midi_result::BadDeviceId;
        name = mapperName;
        return midi_result::NoError;
    }

    MidiResult Open(int, MidiHandle&) override { return midi_result::NoDriver; }
    MidiResult ShortMessage(MidiHandle, std::uint32_t) override { return midi_result::InvalidHandle; }
    MidiResult Close(MidiHandle) override { return midi_result::InvalidHandle; }

    std::string ErrorText(MidiResult code) override {
        if (code == midi_result::NoDriver) return reason;
        return "MIDI 错误，代码 " + std::to_string(code) + "。";
    }

private:
    std::string mapperName;
    std::string reason;
};
