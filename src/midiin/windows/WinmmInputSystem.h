#pragma once

#include "MidiInputSystem.h"

// winmm's MIDI inputs (midiIn*), by their names as the system lists them;
// an input opens with a callback function and starts at once.
class WinmmInputSystem : public MidiInputSystem {
public:
    std::vector<std::string> ListInputs() override;
    std::unique_ptr<MidiInputConnection> Open(const std::string& name, InputReceiver receiver,
                                              std::string& error) override;
};
