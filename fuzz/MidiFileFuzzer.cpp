// The MIDI file reader on any bytes. What it accepts must be channel
// messages in time order within its limits, and must survive the writer:
// written and read again, the same messages within a quarter millisecond,
// then a note-off for each note they left sounding.

#include "FuzzCheck.h"
#include "MidiFileReader.h"
#include "StandardMidiFileWriter.h"

#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const MidiFileContent content = ReadStandardMidiFile(std::span<const std::uint8_t>(data, size));
    if (content.problem != MidiFileProblem::None) {
        FUZZ_CHECK(content.events.empty(), "a refused file with events");
        return 0;
    }
    FUZZ_CHECK(content.events.size() <= midi_file_limits::MaxEvents, "more events than the limit");
    std::int64_t last = 0;
    for (const MidiFileEvent& event : content.events) {
        const std::string what = "event at " + std::to_string(event.microseconds) + " status " + std::to_string(event.status);
        FUZZ_CHECK(event.status >= 0x80 && event.status < 0xF0, what);
        FUZZ_CHECK(event.data1 < 0x80 && event.data2 < 0x80, what);
        FUZZ_CHECK(event.microseconds >= last, what);
        FUZZ_CHECK(event.microseconds <= midi_file_limits::MaxMicroseconds, what);
        last = event.microseconds;
    }

    // The writer's promise holds for what a take may hold.
    if (content.events.size() > midi_file_limits::MaxTakeMessages) return 0;
    const std::string file = StandardMidiFile(content.events);
    const MidiFileContent again =
        ReadStandardMidiFile(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(file.data()), file.size()));
    FUZZ_CHECK(again.problem == MidiFileProblem::None, "the writer's file refused");
    FUZZ_CHECK(again.events.size() >= content.events.size(), "the writer's file has fewer events");
    // After them only note-offs for the notes left sounding, at the last time.
    for (std::size_t i = content.events.size(); i < again.events.size(); ++i) {
        FUZZ_CHECK((again.events[i].status & 0xF0) == 0x80, "an added event that is no note-off");
        FUZZ_CHECK(again.events[i].microseconds == again.events[content.events.size() - 1].microseconds,
                   "an added note-off not at the end");
    }
    for (std::size_t i = 0; i < content.events.size(); ++i) {
        const MidiFileEvent& a = content.events[i];
        const MidiFileEvent& b = again.events[i];
        FUZZ_CHECK(a.status == b.status && a.data1 == b.data1 && a.data2 == b.data2, "message " + std::to_string(i));
        FUZZ_CHECK(std::llabs(a.microseconds - b.microseconds) <= 250, "time of message " + std::to_string(i));
    }
    return 0;
}
