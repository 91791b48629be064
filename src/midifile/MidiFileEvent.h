#pragma once

#include <cstdint>

// One channel message of a MIDI file (or a recording) and its time from the
// start. Messages of two bytes carry data2 = 0.
struct MidiFileEvent {
    std::int64_t microseconds = 0;
    std::uint8_t status = 0;
    std::uint8_t data1 = 0;
    std::uint8_t data2 = 0;
    bool operator==(const MidiFileEvent&) const = default;
};
