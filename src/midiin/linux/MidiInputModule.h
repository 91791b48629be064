#pragma once

#include "MidiInputSystem.h"

// The inputs' libraries (RtMidi with ALSA and JACK) load from a module
// beside the executable when the inputs are first listed, once the window
// shows, as the output platform's do.
inline constexpr const char* MidiInputModuleFile = "libtonwick-linux-midi-input.so";
inline constexpr const char* MidiInputModuleEntry = "TonwickCreateMidiInputSystem";
using CreateMidiInputSystemEntry = MidiInputSystem* (*)();
