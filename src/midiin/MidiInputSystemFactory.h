#pragma once

#include "MidiInputSystem.h"

#include <filesystem>

// The system's MIDI inputs, for the program whose files lie in
// `applicationDirectory`. Called on the inputs' thread, never the window's.
std::unique_ptr<MidiInputSystem> CreateMidiInputSystem(const std::filesystem::path& applicationDirectory,
                                                       std::string& error);
