#pragma once

#include "MidiPlatform.h"

#include <chrono>
#include <memory>

// Ends the MIDI platform, which closes every device still open on its own
// opening thread, and returns `exitCode` once it has. A driver that never
// returns does not hold the program for ever: after `bound` the process ends
// with `exitCode` all the same.
int EndPlatformWithin(std::unique_ptr<MidiPlatform> platform, std::chrono::milliseconds bound, int exitCode);
