#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// Where the built-in synthesizer looks for its General MIDI soundfont, in
// order, "default.sf2" beside the program first; the rest is each system's
// (SoundFontPlaces.cpp in linux/ and windows/).
std::vector<std::filesystem::path> SoundFontCandidates(const std::filesystem::path& applicationDirectory);

// The system's advice for getting a soundfont, the last line of MissingSoundFontText.
std::string SoundFontAdvice();

// `path` in UTF-8, whatever the system's code page (file names in texts and
// for FluidSynth, which opens UTF-8 names on every system).
std::string Utf8Path(const std::filesystem::path& path);

// The first candidate that is a readable regular file (symbolic links followed).
std::optional<std::filesystem::path> FindSoundFont(const std::vector<std::filesystem::path>& candidates);

// What the user reads when no candidate exists: that no General MIDI
// soundfont was found, where the program looked, and how to get one.
std::string MissingSoundFontText(const std::vector<std::filesystem::path>& candidates);

// Whether `path` starts like a SoundFont 2 file (a RIFF form of type sfbk;
// sf3 files, whose samples are compressed, have the same form).
// FluidSynth hands anything else to further loaders that complain on the
// console, so files are checked before they are given to it.
bool IsSoundFont2File(const std::filesystem::path& path);
