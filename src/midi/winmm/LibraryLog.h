#pragma once

// On Linux the synthesizer and port libraries print to the console and their
// messages are captured. winmm prints nothing, so there is nothing to install.
namespace library_log {

inline void Install() {}

} // namespace library_log
