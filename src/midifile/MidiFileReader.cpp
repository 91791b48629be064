/*
 * Turns Standard MIDI File bytes into channel messages timed in microseconds, or into a refusal
 * naming the first problem met. The header is checked and its division turned into a tick length.
 * ReadTrack then reads each MTrk chunk through a Bytes cursor into TrackEvents, tempo changes
 * included. The events of all tracks are sorted into one list, and a single pass adds up elapsed
 * time under the tempo in force, keeping only the channel messages.
 */
#include "MidiFileReader.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <system_error>

namespace {

using namespace midi_file_limits;

// 500,000 microseconds per quarter note is 120 beats per minute, the tempo a file has before its
// first tempo event.
constexpr std::int64_t DefaultTempo = 500'000; // microseconds per quarter note until a tempo event

// A message of a track at its tick, or a tempo change (status 0).
struct TrackEvent {
    std::int64_t tick;
    std::uint32_t track;
    // Position within its track, so that the sort keeps a track's events in file order at one
    // tick.
    std::uint32_t order;
    std::uint8_t status;
    std::uint8_t data1;
    std::uint8_t data2;
    std::uint32_t tempo;
};

// A read cursor over the file's bytes: every read but Span checks how much is left and fails
// without moving past the end.
class Bytes {
public:
    Bytes(std::span<const std::uint8_t> bytes) : bytes(bytes) {}
    bool AtEnd() const { return at >= bytes.size(); }
    std::size_t Left() const { return bytes.size() - at; }
    bool Take(std::uint8_t& value) {
        if (AtEnd()) return false;
        value = bytes[at++];
        return true;
    }
    bool Peek(std::uint8_t& value) const {
        if (AtEnd()) return false;
        value = bytes[at];
        return true;
    }
    bool Skip(std::uint64_t count) {
        if (count > Left()) return false;
        at += static_cast<std::size_t>(count);
        return true;
    }
    // Reads `size` bytes big-endian, as chunk lengths and header fields are stored: 00 00 00 06
    // gives 6.
    bool Big(int size, std::uint32_t& value) {
        value = 0;
        for (int i = 0; i < size; ++i) {
            std::uint8_t b;
            if (!Take(b)) return false;
            value = value << 8 | b;
        }
        return true;
    }
    // A variable-length quantity: at most four bytes.
    bool Variable(std::uint32_t& value, bool& tooLong) {
        value = 0;
        tooLong = false;
        // Seven bits per byte, a set top bit meaning more follow: 81 00 gives 128. A fourth byte
        // with its top bit set is too long.
        for (int i = 0; i < 4; ++i) {
            std::uint8_t b;
            if (!Take(b)) return false;
            value = value << 7 | (b & 0x7F);
            if ((b & 0x80) == 0) return true;
        }
        tooLong = true;
        return false;
    }
    // Takes `count` bytes unchecked; each caller has already compared the count with Left().
    std::span<const std::uint8_t> Span(std::size_t count) {
        auto part = bytes.subspan(at, count);
        at += count;
        return part;
    }
    bool StartsWith(const char (&tag)[5]) const {
        return Left() >= 4 && std::memcmp(bytes.data() + at, tag, 4) == 0;
    }

private:
    std::span<const std::uint8_t> bytes;
    std::size_t at = 0;
};

// Cn and Dn messages carry one data byte; the other channel messages carry two.
int DataBytes(std::uint8_t status) {
    const int kind = status & 0xF0;
    return kind == 0xC0 || kind == 0xD0 ? 1 : 2;
}

MidiFileContent Refused(MidiFileProblem problem) {
    MidiFileContent content;
    content.problem = problem;
    return content;
}

// Reads one track's events into `events`; returns the problem met, if any.
MidiFileProblem ReadTrack(std::span<const std::uint8_t> data, std::uint32_t track, std::vector<TrackEvent>& events,
                          std::size_t& counted) {
    // `counted` runs on across all tracks, so MaxEvents bounds the whole file; `events` only
    // grows, each track adding its own.
    Bytes in(data);
    std::int64_t tick = 0;
    std::uint8_t running = 0;
    std::uint32_t order = 0;
    while (!in.AtEnd()) {
        if (++counted > MaxEvents) return MidiFileProblem::TooManyEvents;
        std::uint32_t delta;
        bool tooLong;
        if (!in.Variable(delta, tooLong)) return tooLong ? MidiFileProblem::BadEvent : MidiFileProblem::Truncated;
        tick += delta;
        std::uint8_t first;
        if (!in.Take(first)) return MidiFileProblem::Truncated;

        if (first == 0xFF) { // meta event: only the tempo and the track's end matter
            std::uint8_t type;
            std::uint32_t length;
            if (!in.Take(type) || !in.Variable(length, tooLong))
                return tooLong ? MidiFileProblem::BadEvent : MidiFileProblem::Truncated;
            if (length > in.Left()) return MidiFileProblem::Truncated;
            const auto body = in.Span(length);
            if (type == 0x2F) return MidiFileProblem::None; // End of Track: the rest is ignored
            if (type == 0x51) {
                if (length != 3) return MidiFileProblem::BadEvent;
                // Three bytes big-endian: 07 A1 20 gives 500,000 microseconds per quarter note.
                const std::uint32_t tempo = std::uint32_t{body[0]} << 16 | std::uint32_t{body[1]} << 8 | body[2];
                // A zero tempo would make every later tick take no time.
                if (tempo == 0) return MidiFileProblem::ZeroTempo;
                events.push_back({tick, track, order++, 0, 0, 0, tempo});
            }
            running = 0; // a meta event cancels running status
            continue;
        }
        if (first == 0xF0 || first == 0xF7) { // SysEx: never sent
            std::uint32_t length;
            if (!in.Variable(length, tooLong)) return tooLong ? MidiFileProblem::BadEvent : MidiFileProblem::Truncated;
            if (!in.Skip(length)) return MidiFileProblem::Truncated;
            running = 0;
            continue;
        }
        if (first > 0xF0) return MidiFileProblem::BadEvent; // system messages have no place in a file

        std::uint8_t status = first;
        std::uint8_t data1;
        // After 90 3C 40, the bytes 3E 40 are a second note-on of note 3E; only a channel message
        // sets `running`.
        if (first < 0x80) { // running status: this is the first data byte
            if (running == 0) return MidiFileProblem::BadEvent;
            status = running;
            data1 = first;
        } else if (!in.Take(data1)) {
            return MidiFileProblem::Truncated;
        }
        running = status;
        std::uint8_t data2 = 0;
        if (DataBytes(status) == 2 && !in.Take(data2)) return MidiFileProblem::Truncated;
        // A byte of 80 or more where data belongs is refused; a one-data-byte message keeps data2
        // at 0.
        if (data1 > 0x7F || data2 > 0x7F) return MidiFileProblem::BadEvent;
        events.push_back({tick, track, order++, status, data1, data2, 0});
    }
    return MidiFileProblem::None; // a track without End of Track ends with its chunk
}

} // namespace

MidiFileContent ReadStandardMidiFile(std::span<const std::uint8_t> bytes) {
    // The size limit is checked before any byte is read.
    if (bytes.size() > MaxFileBytes) return Refused(MidiFileProblem::TooLarge);
    Bytes in(bytes);
    if (!in.StartsWith("MThd")) return Refused(MidiFileProblem::NotMidi);
    in.Skip(4);
    std::uint32_t headerLength, format, trackCount, division;
    if (!in.Big(4, headerLength)) return Refused(MidiFileProblem::Truncated);
    // Six bytes hold format, track count and division; a longer header's extra bytes are skipped
    // below.
    if (headerLength < 6) return Refused(MidiFileProblem::BadChunk);
    if (headerLength > in.Left()) return Refused(MidiFileProblem::Truncated);
    if (!in.Big(2, format) || !in.Big(2, trackCount) || !in.Big(2, division))
        return Refused(MidiFileProblem::Truncated);
    in.Skip(headerLength - 6);
    if (format > 1) return Refused(MidiFileProblem::Format);

    // Microseconds per tick: a tempo's share of a quarter note, or SMPTE frames.
    double smpteTickMicroseconds = 0;
    // With the top bit set, the high byte is minus the frames per second: E7 28 gives 25 fps and
    // 40 ticks per frame, so 1,000 microseconds per tick; 29 stands for 29.97.
    if (division & 0x8000) {
        const int fps = -static_cast<std::int8_t>(division >> 8);
        const int ticksPerFrame = static_cast<int>(division & 0xFF);
        if ((fps != 24 && fps != 25 && fps != 29 && fps != 30) || ticksPerFrame == 0)
            return Refused(MidiFileProblem::Division);
        smpteTickMicroseconds = 1e6 / ((fps == 29 ? 29.97 : fps) * ticksPerFrame);
    } else if (division == 0) {
        return Refused(MidiFileProblem::Division);
    }

    std::vector<TrackEvent> events;
    std::size_t counted = 0;
    std::uint32_t tracksRead = 0;
    // Tracks past the declared count are ignored; fewer is accepted as long as one was read.
    while (!in.AtEnd() && tracksRead < trackCount) {
        // Eight bytes hold the tag and the length, so the Big read below cannot fail.
        if (in.Left() < 8) return Refused(MidiFileProblem::Truncated);
        const bool isTrack = in.StartsWith("MTrk");
        in.Skip(4);
        std::uint32_t length;
        in.Big(4, length);
        if (length > in.Left()) return Refused(MidiFileProblem::BadChunk);
        const auto chunk = in.Span(length);
        // Only MTrk chunks count toward trackCount and get a track index.
        if (!isTrack) continue; // chunks of other kinds are skipped, as the format asks
        const MidiFileProblem problem = ReadTrack(chunk, tracksRead++, events, counted);
        if (problem != MidiFileProblem::None) return Refused(problem);
    }
    if (tracksRead == 0) return Refused(MidiFileProblem::Truncated);

    // All tracks merged; at one tick, track order, then file order.
    std::sort(events.begin(), events.end(), [](const TrackEvent& a, const TrackEvent& b) {
        if (a.tick != b.tick) return a.tick < b.tick;
        if (a.track != b.track) return a.track < b.track;
        return a.order < b.order;
    });

    MidiFileContent content;
    content.events.reserve(events.size());
    // Time accumulates as a double and is rounded per event, so rounding errors do not add up.
    double microseconds = 0;
    std::int64_t lastTick = 0;
    // At division 480 with no tempo yet, a tick lasts 500,000 / 480 ≈ 1,041.67 microseconds.
    double tickMicroseconds = smpteTickMicroseconds > 0 ? smpteTickMicroseconds
                                                         : static_cast<double>(DefaultTempo) / division;
    for (const TrackEvent& event : events) {
        // The ticks since the previous event use the tempo in force before this event; a tempo
        // change affects only later ticks.
        microseconds += static_cast<double>(event.tick - lastTick) * tickMicroseconds;
        lastTick = event.tick;
        if (microseconds > static_cast<double>(MaxMicroseconds)) return Refused(MidiFileProblem::TooLong);
        if (event.status == 0) {
            // Under SMPTE timing a tick has a fixed length and tempo events change nothing.
            if (smpteTickMicroseconds == 0) tickMicroseconds = static_cast<double>(event.tempo) / division;
            continue;
        }
        content.events.push_back(
            {static_cast<std::int64_t>(std::llround(microseconds)), event.status, event.data1, event.data2});
    }
    return content;
}

MidiFileContent ReadStandardMidiFile(const std::filesystem::path& path) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error) {
        MidiFileContent content = Refused(MidiFileProblem::CannotOpen);
        content.systemText = error.message();
        return content;
    }
    if (size > MaxFileBytes) return Refused(MidiFileProblem::TooLarge);
    std::ifstream file(path, std::ios::binary);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    if (!file || !file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
        MidiFileContent content = Refused(MidiFileProblem::CannotOpen);
        // When errno is 0 the text of EIO is used instead.
        content.systemText = std::generic_category().message(errno ? errno : EIO);
        return content;
    }
    return ReadStandardMidiFile(std::span<const std::uint8_t>(bytes));
}
