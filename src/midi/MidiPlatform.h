#pragma once

#include "MidiResult.h"

#include <cstdint>
#include <functional>
#include <string>

// Handle of an open output device; 0 means that no device is open.
using MidiHandle = std::uintptr_t;

// The device id of the platform's MIDI mapper (the default synthesizer).
constexpr int MidiMapperId = -1;

// Runs a task later on the thread that owns the platform (the window's),
// through that thread's event loop.
using PostToOwner = std::function<void(std::function<void()> task)>;

// Everything MidiOut needs from the system's MIDI output service, shaped like
// the Windows multimedia functions so that a winmm backend is a thin
// pass-through. Backends for other systems emulate the same contract.
class MidiPlatform {
public:
    virtual ~MidiPlatform() = default;

    // Makes the platform ready now. A platform that loads its libraries on
    // first use loads them here; the others have nothing to do.
    virtual void Load() {}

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

    // A platform may open devices in the background: Open then returns at
    // once, messages sent meanwhile are delivered in order once the device
    // is ready, and an open that fails afterwards is reported here, on the
    // thread that owns the platform, with its code (ErrorText explains it).
    // The handle then stands for no device; Close forgets it. Platforms
    // that open at once (winmm) never call it.
    using OpenFailureHandler = std::function<void(MidiHandle handle, MidiResult code)>;
    virtual void SetOpenFailureHandler(OpenFailureHandler) {}
};
