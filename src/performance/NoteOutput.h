#pragma once

#include <cstdint>

// Where struck notes go: the MIDI output in the program, a recorder in tests.
class NoteOutput {
public:
    virtual ~NoteOutput() = default;
    virtual void NoteOn(std::int16_t channel, std::int16_t note, std::int16_t velocity) = 0;
    virtual void NoteOff(std::int16_t channel, std::int16_t note) = 0;

    // Called once a step has let go of the striking lock: the moment to show
    // what failed during it, since a box shown under the lock would hold up
    // the other thread's steps for as long as it is open.
    virtual void AfterStep() {}
};
