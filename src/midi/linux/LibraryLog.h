#pragma once

#include <cstdint>
#include <string>

// FluidSynth, libjack and ALSA report problems by printing to the console.
// LibraryLog routes their messages here instead: nothing is printed, and the
// latest error lines stay available so that a failure can tell the user why.
namespace library_log {

// Installs the handlers and prepares the environment (PrepareAudioEnvironment)
// unless the program already has. Idempotent; call it before any library use.
void Install();

// A position in the message stream; ErrorsSince(mark) gives what came after.
std::uint64_t Mark();

// The last error lines (at most two, oldest first, joined by "; ") recorded
// after `mark`, or "" when there were none.
std::string ErrorsSince(std::uint64_t mark);

} // namespace library_log
