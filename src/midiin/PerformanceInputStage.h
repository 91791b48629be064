#pragma once

#include "InputStage.h"
#include "MidiOut.h"
#include "SharedPerformance.h"

// The inputs play as the keys do: one step under the striking lock, sent
// through MidiOut (so the take records it), a failure shown after the lock
// is let go, on the window's thread.
class PerformanceInputStage : public InputStage, private InputSink {
public:
    PerformanceInputStage(SharedPerformance& performance, MidiOut& midi) : performance(performance), midi(midi) {}

    void Act(const Step& step) override {
        performance.Act([&](PerformanceState& state, NoteOutput&) { step(state.Transpose(), *this); });
    }

    // For a caller that already holds the striking lock.
    InputSink& SinkLocked() { return *this; }

private:
    void Send(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) override {
        midi.SendShortMessage(status, data1, data2, MidiOut::Report::Later);
    }

    SharedPerformance& performance;
    MidiOut& midi;
};
