#pragma once

#include "MidiOut.h"
#include "NoteOutput.h"

// Struck notes go out through the MIDI output. A failure waits until the
// striking lock is let go and is shown then.
class MidiNoteOutput : public NoteOutput {
public:
    explicit MidiNoteOutput(MidiOut& midi) : midi(midi) {}
    void NoteOn(std::int16_t channel, std::int16_t note, std::int16_t velocity) override {
        midi.NoteOn(channel, note, velocity, MidiOut::Report::Later);
    }
    void NoteOff(std::int16_t channel, std::int16_t note) override {
        midi.NoteOff(channel, note, MidiOut::Report::Later);
    }
    void AfterStep() override { midi.DeliverReports(); }

private:
    MidiOut& midi;
};
