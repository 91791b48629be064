#pragma once

#include "MidiFileEvent.h"
#include "MidiMessages.h"

#include <cstdint>
#include <span>
#include <string>

// Timing the files are written with: 960 ticks to the quarter note at
// 480000 microseconds each, so one tick is half a millisecond and every
// message lies within a quarter of a millisecond of its time.
namespace midi_file_timing {
inline constexpr std::uint32_t TicksPerQuarter = 960;
inline constexpr std::uint32_t MicrosecondsPerQuarter = 480'000;
inline constexpr std::int64_t MicrosecondsPerTick = MicrosecondsPerQuarter / TicksPerQuarter;
} // namespace midi_file_timing

// A Standard MIDI File, format 0, one track: the tempo, the messages in
// their order, a note-off for every note still sounding at the last
// message's time, End of Track. Times must not go backwards.
std::string StandardMidiFile(const MidiMessages& messages);
std::string StandardMidiFile(std::span<const MidiFileEvent> messages);
