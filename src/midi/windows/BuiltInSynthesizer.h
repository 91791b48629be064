#pragma once

#include "MidiResult.h"

#include <cstdint>
#include <string>

// The built-in synthesizer as the Windows platform uses it; the system's is
// the FluidSynth engine played through WASAPI (SystemSynthesizer.cpp),
// tests put in their own.
class BuiltInSynthesizer {
public:
    virtual ~BuiltInSynthesizer() = default;
    // Why it cannot play at all (no soundfont), or "".
    virtual std::string Missing() = 0;
    // Loads the engine the first time and opens the audio output unless it
    // is open and not lost. Slow: the opening thread's.
    virtual MidiResult Open(std::string& error) = 0;
    virtual MidiResult Play(std::uint32_t word, std::string& error) = 0;
    // Why its audio output no longer plays, or "".
    virtual std::string Lost() = 0;
};
