/*
 * Exports the module's C entry point, which makes a new RtMidiInputSystem.
 */
#include "MidiInputModule.h"

#include "RtMidiInputSystem.h"

extern "C" __attribute__((visibility("default"))) MidiInputSystem* TonwickCreateMidiInputSystem() {
    return new RtMidiInputSystem;
}

// Compiles only while the entry matches CreateMidiInputSystemEntry.
[[maybe_unused]] static constexpr CreateMidiInputSystemEntry CheckedEntry = &TonwickCreateMidiInputSystem;
