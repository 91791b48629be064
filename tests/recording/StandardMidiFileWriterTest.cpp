/*
 * Checks that StandardMidiFile writes a file ReadStandardMidiFile reads back unchanged, to within
 * 250 µs, and that the writer appends a note-off for each note still sounding when the take ends.
 * NoteOffsAtTheEnd reads a take back and reports only the events the writer appended.
 */
#include "MidiFileReader.h"
#include "StandardMidiFileWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Copies the text into bytes because the reader takes a span of unsigned bytes.
MidiFileContent Read(const std::string& file) {
    const std::vector<std::uint8_t> bytes(file.begin(), file.end());
    return ReadStandardMidiFile(std::span<const std::uint8_t>(bytes));
}

// The length is given because the first byte is NUL, and a plain C string would stop there.
const std::string EndOfTrack("\x00\xFF\x2F\x00", 4);

std::vector<std::uint8_t> NoteOffsAtTheEnd(const std::vector<MidiFileEvent>& take) {
    const MidiFileContent content = Read(StandardMidiFile(take));
    std::vector<std::uint8_t> notes;
    // The reader's first take.size() events are the take itself, so anything past them was added
    // by the writer.
    for (std::size_t i = take.size(); i < content.events.size(); ++i) {
        EXPECT_EQ(content.events[i].status & 0xF0, 0x80);
        notes.push_back(content.events[i].data1);
    }
    return notes;
}

} // namespace

TEST(MidiFileWriter, WritesWhatTheReaderReadsBackWithinAQuarterMillisecond) {
    // Times past an hour and statuses on channel 16 check large delta times and the highest
    // channel.
    const std::vector<MidiFileEvent> take = {{0, 0xB0, 0, 0},           {0, 0xC0, 44, 0},
                                             {1234, 0x90, 60, 100},     {1249, 0x80, 60, 0},
                                             {3'600'000'321, 0x9F, 127, 1}, {3'600'000'400, 0xEF, 0x12, 0x34}};
    const std::string file = StandardMidiFile(take);
    EXPECT_EQ(file.substr(0, 4), "MThd");
    EXPECT_EQ(file.substr(file.size() - 4), EndOfTrack);
    const MidiFileContent content = Read(file);
    ASSERT_EQ(content.problem, MidiFileProblem::None);
    // The note still sounding at the end gets its note-off there.
    ASSERT_EQ(content.events.size(), take.size() + 1);
    EXPECT_EQ(content.events.back().status, 0x8F);
    EXPECT_EQ(content.events.back().data1, 127);
    // The appended note-off is placed at the take's last time.
    EXPECT_NEAR(content.events.back().microseconds, take.back().microseconds, 250);
    for (std::size_t i = 0; i < take.size(); ++i) {
        EXPECT_NEAR(content.events[i].microseconds, take[i].microseconds, 250) << i;
        EXPECT_EQ(content.events[i].status, take[i].status) << i;
        EXPECT_EQ(content.events[i].data1, take[i].data1) << i;
        EXPECT_EQ(content.events[i].data2, take[i].data2) << i;
    }
}

// A note ended by a note-on of velocity 0 or All Notes Off is not ended again.
TEST(MidiFileWriter, EndsOnlyTheNotesStillSounding) {
    // In "all notes off", controller 123 on channel 0 ends note 60, but 61 on channel 1 still
    // sounds, so only 61 is ended. "two held" expects 60 before 64, not the order the notes were
    // struck.
    const struct {
        const char* name;
        std::vector<MidiFileEvent> take;
        std::vector<std::uint8_t> ended;
    } cases[] = {
        {"none sounding", {{0, 0x90, 60, 100}, {10, 0x80, 60, 0}}, {}},
        {"velocity 0", {{0, 0x90, 60, 100}, {10, 0x90, 60, 0}, {20, 0x90, 62, 1}}, {62}},
        {"all notes off", {{0, 0x90, 60, 100}, {0, 0x91, 61, 100}, {10, 0xB0, 123, 0}}, {61}},
        {"two held", {{0, 0x90, 64, 100}, {5, 0x90, 60, 100}}, {60, 64}},
    };
    for (const auto& c : cases) EXPECT_EQ(NoteOffsAtTheEnd(c.take), c.ended) << c.name;
}
