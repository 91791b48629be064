#pragma once

#include "MidiPlatform.h"

#include <string>

// The Windows multimedia MIDI output service, passed straight through: the
// device list is winmm's own (the mapper, then devices 0 to N-1) and every
// result code is winmm's.
class WinmmMidiPlatform : public MidiPlatform {
public:
    int DeviceCount() override;
    MidiResult DeviceName(int id, std::string& name) override;
    MidiResult Open(int id, MidiHandle& handle) override;
    MidiResult ShortMessage(MidiHandle handle, std::uint32_t word) override;
    MidiResult Close(MidiHandle handle) override;
    std::string ErrorText(MidiResult code) override;

    // Our own text for a code winmm has no text for.
    static std::string FallbackErrorText(MidiResult code);
};
