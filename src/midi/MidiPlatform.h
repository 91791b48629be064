#pragma once

#include "MidiResult.h"

#include <cstdint>
#include <string>

// Handle of an open output device; 0 means that no device is open.
using MidiHandle = std::uintptr_t;

// The device id of the platform's MIDI mapper (the default synthesizer).
constexpr int MidiMapperId = -1;

// Everything MidiOut needs from the system's MIDI output service, shaped like
// the Windows multimedia functions so that a winmm backend is a thin
// pass-through. Backends for other systems emulate the same contract.
class MidiPlatform {
public:
    virtual ~MidiPlatform() = default;

    // Number of output devices (ids 0 to count-1). Backends whose device set
    // can change take a snapshot here: later ids refer to that snapshot.
    virtual int DeviceCount() = 0;

    // Name of device `id` (MidiMapperId for the mapper). NoError and the name
    // on success, otherwise an error code and `name` is left alone.
    virtual MidiResult DeviceName(int id, std::string& name) = 0;

    // Opens device `id`. On success `handle` is set to a non-zero value.
    virtual MidiResult Open(int id, MidiHandle& handle) = 0;

    // Sends one packed short message: status in bits 0-7, data1 in 8-15,
    // data2 in 16-23. Handle 0, or a handle that is no longer open, gives
    // InvalidHandle.
    virtual MidiResult ShortMessage(MidiHandle handle, std::uint32_t word) = 0;

    virtual MidiResult Close(MidiHandle handle) = 0;

    // A readable text for a result code, in the program's interface language.
    virtual std::string ErrorText(MidiResult code) = 0;
};
