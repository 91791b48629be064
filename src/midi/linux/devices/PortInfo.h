#pragma once

#include <string>

// A MIDI output port as listed: which API reports it, and its name there.
enum class PortApi { AlsaSequencer, Jack };

struct PortInfo {
    PortApi api;
    std::string name; // as RtMidi names it
};
