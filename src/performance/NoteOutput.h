#pragma once

#include <cstdint>

// Where struck notes go: the MIDI output in the program, a recorder in tests.
class NoteOutput {
public:
    virtual ~NoteOutput() = default;
    virtual void NoteOn(std::int16_t channel, std::int16_t note, std::int16_t velocity) = 0;
    virtual void NoteOff(std::int16_t channel, std::int16_t note) = 0;
};
