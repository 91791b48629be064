#pragma once

#include "MidiPlatform.h"

#include <filesystem>
#include <memory>

// Call first in main, before any other thread exists: on Linux it sets the
// environment the audio libraries read (libjack never starts a server, mixers
// show the program's name). Nothing to do on Windows.
void PrepareMidiPlatform();

// The MIDI platform of the system the program was built for: winmm on
// Windows, the built-in synthesizer and the ALSA and JACK ports on Linux.
// `applicationDirectory` is the folder of the executable. `post` lets a
// platform that opens devices in the background report a late failure on
// the owner's thread (see MidiPlatform::SetOpenFailureHandler).
std::unique_ptr<MidiPlatform> CreateMidiPlatform(const std::filesystem::path& applicationDirectory, PostToOwner post);
