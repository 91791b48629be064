#pragma once

#include "MidiOut.h"
#include "NoteOutput.h"
#include "SharedPerformance.h"
#include "SongPlayer.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>

// The song player wired to MidiOut as the window wires it; its device entry
// stands for `device`.
class SongRig : public NoteOutput, public SongHost {
public:
    SongRig(MidiOut& midi, std::int16_t device) : midi(midi), device(device) { performance.SetVelocity(63); }

    void NoteOn(std::int16_t channel, std::int16_t note, std::int16_t velocity) override { midi.NoteOn(channel, note, velocity); }
    void NoteOff(std::int16_t channel, std::int16_t note) override { midi.NoteOff(channel, note); }

    void SelectDeviceEntry(int) override { midi.OpenDevice(device); }
    void SelectInstrumentEntry(int index) override { midi.SetInstrument(0, 0, static_cast<std::int16_t>(index)); }
    void SetTransposeSlider(int value) override { performance.SetTranspose(static_cast<std::int16_t>(value)); }
    void SetPlayButtonEnabled(bool) override {}
    void SetSongClockEnabled(bool) override {}

    // Steps the song at a quick clock until `condition` holds; false when
    // the song ends first.
    bool StepUntil(const std::function<bool()>& condition) {
        while (player.Playing()) {
            if (condition()) return true;
            player.SongStep();
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
        }
        return condition();
    }

    void StepToTheEnd() {
        while (player.Playing()) player.SongStep();
    }

    SharedPerformance performance{*this};
    SongPlayer player{performance, *this};

private:
    MidiOut& midi;
    std::int16_t device;
};
