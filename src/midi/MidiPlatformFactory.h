#pragma once

#include "MidiPlatform.h"

#include <filesystem>
#include <memory>

// The MIDI platform of the system the program was built for: winmm on
// Windows, the built-in synthesizer and the ALSA and JACK ports on Linux.
// `applicationDirectory` is the folder of the executable.
std::unique_ptr<MidiPlatform> CreateMidiPlatform(const std::filesystem::path& applicationDirectory);
