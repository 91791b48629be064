#pragma once

#include "BuiltInSynthesizer.h"
#include "MidiPlatform.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The MIDI platform of this system: device -1 (the mapper) is the built-in
// General MIDI synthesizer, devices 0 to N-1 are the MIDI output ports that
// the ALSA sequencer and then JACK report. `applicationDirectory` is where a
// "default.sf2" beside the program is looked for.
//
// Given `post`, devices open on a thread of the platform's own (Open returns
// at once; see MidiPlatform::SetOpenFailureHandler) and a JACK server is
// contacted from the moment the platform exists. Without it every call
// does its work before it returns.
std::unique_ptr<MidiPlatform> CreateLinuxMidiPlatform(const std::filesystem::path& applicationDirectory,
                                                       PostToOwner post = {});

// The same platform with the places to look for the soundfont (the first
// that exists is used; with none the mapper is listed but fails to open)
// and the audio drivers to try for the mapper, in order, given explicitly.
std::unique_ptr<MidiPlatform> CreateLinuxMidiPlatform(std::vector<std::filesystem::path> soundFontCandidates,
                                                       std::vector<std::string> audioDrivers, PostToOwner post = {});

class DevicePartMaker;

// The platform over parts of the caller's choice (see DeviceParts.h), with
// the clock that times messages sent while a device opens.
std::unique_ptr<MidiPlatform> CreateLinuxMidiPlatform(std::unique_ptr<DevicePartMaker> parts, PostToOwner post,
                                                       std::function<std::chrono::steady_clock::time_point()> now = {});
