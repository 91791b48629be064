/*
 * Writes a format 0 Standard MIDI File with one track: a tempo event, each message at its
 * microseconds rounded to ticks, note-offs for notes still sounding, then a closing event, wrapped
 * in the header and track chunks. The track is built first because its chunk header needs its byte
 * length.
 */
#include "StandardMidiFileWriter.h"

#include <algorithm>
#include <bitset>

namespace {

using namespace midi_file_timing;

// The largest delta a variable-length quantity holds.
constexpr std::int64_t MaxDelta = 0x0FFFFFFF;

// Writes the low `size` bytes, most significant first; 0x01E0 with size 2 gives 01 E0.
void Big(std::string& out, std::uint32_t value, int size) {
    for (int shift = (size - 1) * 8; shift >= 0; shift -= 8) out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

// Seven bits a byte, high group first, the top bit set on all but the last; 200 gives 81 48. Four
// bytes cover up to MaxDelta.
void Variable(std::string& out, std::uint32_t value) {
    char bytes[4];
    int count = 0;
    do {
        bytes[count++] = static_cast<char>(value & 0x7F);
        value >>= 7;
    } while (value != 0);
    while (count > 1) out.push_back(static_cast<char>(bytes[--count] | 0x80));
    out.push_back(bytes[0]);
}

// Program change and channel pressure carry one data byte; every other status is written with two.
int DataBytes(std::uint8_t status) {
    const int kind = status & 0xF0;
    return kind == 0xC0 || kind == 0xD0 ? 1 : 2;
}

} // namespace

std::string StandardMidiFile(std::span<const MidiFileEvent> messages) {
    return StandardMidiFile(MidiMessageList(messages));
}

std::string StandardMidiFile(const MidiMessages& messages) {
    std::string track;
    // Most messages take four bytes with their delta.
    track.reserve(messages.Count() * 4 + 64);
    std::bitset<16 * 128> sounding;
    // Tempo: FF 51 03 tt tt tt.
    track += std::string("\x00\xFF\x51\x03", 4);
    Big(track, MicrosecondsPerQuarter, 3);

    std::int64_t lastTick = 0;
    const auto write = [&](const MidiFileEvent& message) {
        // Rounded to the nearest tick and never before the previous one, so no delta is negative.
        const std::int64_t tick = std::max<std::int64_t>(
            lastTick, (message.microseconds + MicrosecondsPerTick / 2) / MicrosecondsPerTick);
        std::int64_t delta = tick - lastTick;
        // A pause longer than one delta holds (37 hours) is bridged by empty
        // text events.
        while (delta > MaxDelta) {
            Variable(track, static_cast<std::uint32_t>(MaxDelta));
            track += std::string("\xFF\x01\x00", 3);
            delta -= MaxDelta;
        }
        Variable(track, static_cast<std::uint32_t>(delta));
        lastTick = tick;
        track.push_back(static_cast<char>(message.status));
        // Masked to seven bits so a data byte never reads as a status.
        track.push_back(static_cast<char>(message.data1 & 0x7F));
        if (DataBytes(message.status) == 2) track.push_back(static_cast<char>(message.data2 & 0x7F));
    };
    std::int64_t lastTime = 0;
    for (std::size_t i = 0; i < messages.Count(); ++i) {
        const MidiFileEvent& message = messages.At(i);
        write(message);
        lastTime = message.microseconds;
        // Bit index is channel × 128 + note; channel 2, note 60 is 316.
        const std::size_t note = static_cast<std::size_t>((message.status & 0x0F) * 128 + (message.data1 & 0x7F));
        // A note-on with velocity 0 counts as a note-off.
        if ((message.status & 0xF0) == 0x90) sounding.set(note, message.data2 != 0);
        if ((message.status & 0xF0) == 0x80) sounding.reset(note);
        // Controller 120 or 123 clears all 128 notes of that channel.
        if ((message.status & 0xF0) == 0xB0 && (message.data1 == 120 || message.data1 == 123))
            for (std::size_t key = note - note % 128; key < note - note % 128 + 128; ++key) sounding.reset(key);
    }
    // A take saved while keys are down: their notes end where it ends.
    for (std::size_t note = 0; note < sounding.size(); ++note)
        if (sounding.test(note))
            write({lastTime, static_cast<std::uint8_t>(0x80 | note / 128), static_cast<std::uint8_t>(note % 128), 0});
    track += std::string("\x00\xFF\x2F\x00", 4);

    std::string file = "MThd";
    Big(file, 6, 4);
    Big(file, 0, 2); // format 0
    Big(file, 1, 2); // one track
    Big(file, TicksPerQuarter, 2);
    file += "MTrk";
    // The track's length in bytes, excluding its own eight-byte header.
    Big(file, static_cast<std::uint32_t>(track.size()), 4);
    file += track;
    return file;
}
