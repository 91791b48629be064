#pragma once

#include "MidiPlatform.h"

#include <filesystem>

// The Linux platform as a loadable module beside the executable. Loading
// FluidSynth with the libraries it pulls in (PulseAudio, SDL, libsndfile and
// its codecs, libinstpatch, GLib) takes about as long as putting a bare
// window on screen, so the program loads it once its window is shown rather
// than at exec.

inline constexpr const char* LinuxMidiModuleFile = "libtonwick-linux-midi.so";
inline constexpr const char* LinuxMidiModuleEntry = "TonwickCreateLinuxMidiPlatform";

// The module's one entry: CreateLinuxMidiPlatform(applicationDirectory, post)
// with the library messages captured first. The caller owns the result.
using CreateLinuxMidiPlatformEntry = MidiPlatform* (*)(const std::filesystem::path& applicationDirectory,
                                                        PostToOwner post);
