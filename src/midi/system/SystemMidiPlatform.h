#pragma once

#include "MidiPlatform.h"

#include <filesystem>
#include <memory>

// The MIDI platform of this system: device -1 (the mapper) is the built-in
// General MIDI synthesizer, devices 0 to N-1 are the MIDI output ports that
// the ALSA sequencer and then JACK report. `applicationDirectory` is where a
// "default.sf2" beside the program is looked for.
std::unique_ptr<MidiPlatform> CreateSystemMidiPlatform(const std::filesystem::path& applicationDirectory);
