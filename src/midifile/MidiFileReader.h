#pragma once

#include "MidiFileEvent.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

// What a Standard MIDI File holds for a device: the channel messages of all
// its tracks merged in time order, each at its time in microseconds after
// every tempo change. SysEx and meta events are left out. A file the reader
// will not play comes back with its problem and no events.
enum class MidiFileProblem {
    None,
    CannotOpen,   // `systemText` says why
    TooLarge,     // over MaxFileBytes
    NotMidi,      // no MThd header
    Truncated,    // ends inside a chunk or an event
    BadChunk,     // a chunk length that does not fit
    Format,       // neither format 0 nor 1
    Division,     // no usable time division
    BadEvent,     // a byte that starts no event, data without a status
    ZeroTempo,
    TooManyEvents,
    TooLong,      // lasts more than MaxMicroseconds
};

struct MidiFileContent {
    std::vector<MidiFileEvent> events;
    MidiFileProblem problem = MidiFileProblem::None;
    std::string systemText;
};

// Hard limits for files from anywhere: beyond them a file is refused rather
// than read, so that no file can take the memory, the time or the length of
// a night. The recorder stops a take before it would make a file past them
// (MaxTakeMessages), so every take the program records it also plays back.
// An evening of busy playing is under a million messages (40 a second for
// six hours); the mute strip sweeps up to about 3,900 a second, so the
// limit leaves room for some nine minutes of sweeping on top.
namespace midi_file_limits {
inline constexpr std::size_t MaxEvents = 3'000'000; // every event, meta and SysEx too
// A written message takes at most 7 bytes (a 4-byte delta, 3 bytes of
// message): MaxEvents of them fit with room for the headers.
inline constexpr std::uintmax_t MaxFileBytes = 24u * 1024u * 1024u;
inline constexpr std::int64_t MaxMicroseconds = 24ll * 3600 * 1'000'000;
// What a take may hold: the file adds a tempo, End of Track and a note-off
// for each note still sounding (16 channels of 128).
inline constexpr std::size_t MaxTakeMessages = MaxEvents - 2 - 16 * 128;
inline constexpr std::int64_t MaxTakeMicroseconds = MaxMicroseconds;
} // namespace midi_file_limits

MidiFileContent ReadStandardMidiFile(std::span<const std::uint8_t> bytes);
MidiFileContent ReadStandardMidiFile(const std::filesystem::path& path);
