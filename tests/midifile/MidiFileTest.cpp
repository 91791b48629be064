/*
 * Tests for reading Standard MIDI Files and for the file player. The helpers build a file as
 * bytes: Header and Track add big-endian chunk lengths, and Read hands the bytes to
 * ReadStandardMidiFile, which returns a problem code and a list of events in time order. The
 * reader tests check each event's time in microseconds against numbers worked out from ticks and
 * tempo. The player tests go through Sink, which records each step the player sends and whether
 * its end callback ran. The player runs on its own thread, so every check waits on Sink's
 * condition variable before it reads.
 */
#include "MidiFilePlayer.h"
#include "MidiFileReader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using ::testing::ElementsAre;

namespace {

// Copies the string byte for byte, embedded NULs included, since the test strings carry explicit
// lengths.
std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

MidiFileContent Read(const std::string& text) {
    const std::vector<std::uint8_t> bytes = Bytes(text);
    return ReadStandardMidiFile(std::span<const std::uint8_t>(bytes));
}

// Writes the low `size` bytes of `value`, most significant first: Big(6, 4) gives 00 00 00 06, and
// Big(96, 2) gives 00 60.
std::string Big(std::uint32_t value, int size) {
    std::string out;
    for (int shift = (size - 1) * 8; shift >= 0; shift -= 8) out.push_back(static_cast<char>((value >> shift) & 0xFF));
    return out;
}

// The header chunk's length is always 6; the "header chunk too short" case builds its own header
// instead.
std::string Header(int format, int tracks, int division) {
    return "MThd" + Big(6, 4) + Big(format, 2) + Big(tracks, 2) + Big(division, 2);
}

// The declared length is the body's true size, so a case that needs a wrong length writes "MTrk"
// by hand.
std::string Track(const std::string& body) { return "MTrk" + Big(static_cast<std::uint32_t>(body.size()), 4) + body; }

// Delta 0, then the End of Track meta event (FF 2F, length 0); the explicit length keeps the
// leading NUL.
const std::string EndOfTrack("\x00\xFF\x2F\x00", 4);

} // namespace

TEST(MidiFileReader, MergesTracksHonoursEveryTempoAndRunningStatusAndLeavesOutSysExAndMeta) {
    // 96 ticks to the quarter. Track 0: tempo 500000, then at tick 96 tempo 250000.
    const std::string tempo0 = std::string("\x00\xFF\x51\x03\x07\xA1\x20", 7);
    // The delta 0x60 is 96 ticks, so the second tempo takes over after one quarter at 500000 µs.
    const std::string tempo1 = std::string("\x60\xFF\x51\x03\x03\xD0\x90", 7);
    // Track 1: note on at 0 (channel 2), SysEx, running-status note at 96, text, off at 192 and a
    // running-status off, program change on channel 15.
    const std::string track1 = std::string("\x00\x92\x3C\x40", 4) + std::string("\x00\xF0\x03\x7E\x7F\xF7", 6) +
                               std::string("\x60\x92\x3E\x41", 4) + std::string("\x00\xFF\x01\x02hi", 6) +
                               std::string("\x60\x82\x3C\x00", 4) + std::string("\x00\x3E\x00", 3) +
                               std::string("\x00\xCF\x05", 3);
    // Format 1 with two tracks: the tempo changes in track 0 time the notes in track 1, so the
    // merged times show that both tempos were applied. The off at tick 192 lands at 500000 + 96 ×
    // 250000 / 96 = 750000 µs.
    const MidiFileContent content =
        Read(Header(1, 2, 96) + Track(tempo0 + tempo1 + EndOfTrack) + Track(track1 + EndOfTrack));
    ASSERT_EQ(content.problem, MidiFileProblem::None);
    // The running-status off 3E 00 takes status 0x82 from the last channel event; the SysEx and
    // text events between the notes do not break it. The program change has one data byte, so
    // data2 is 0.
    EXPECT_THAT(content.events, ElementsAre(MidiFileEvent{0, 0x92, 0x3C, 0x40}, MidiFileEvent{500000, 0x92, 0x3E, 0x41},
                                            MidiFileEvent{750000, 0x82, 0x3C, 0}, MidiFileEvent{750000, 0x82, 0x3E, 0},
                                            MidiFileEvent{750000, 0xCF, 5, 0}));
}

// The high byte holds minus the frame rate in two's complement (256 − 25) and the low byte holds
// ticks per frame. With 25 × 40 = 1000 ticks a second, the delta 83 60 (3 × 128 + 96 = 480 ticks)
// comes out as 480000 µs.
TEST(MidiFileReader, SmpteTimeIsFramesTimesTicks) {
    // 25 frames of 40 ticks: one tick is one millisecond.
    const int division = (256 - 25) << 8 | 40;
    const MidiFileContent content = Read(Header(0, 1, division) + Track(std::string("\x83\x60\x90\x40\x40", 5) + EndOfTrack));
    ASSERT_EQ(content.problem, MidiFileProblem::None);
    EXPECT_THAT(content.events, ElementsAre(MidiFileEvent{480000, 0x90, 0x40, 0x40}));
}

// Each case must give exactly the expected problem, and any refused file must give no events at
// all, not the events read before the fault.
TEST(MidiFileReader, RefusesHostileFilesWithOneProblem) {
    const std::string note("\x00\x90\x40\x40", 4);
    const std::string good = Header(0, 1, 96) + Track(note + EndOfTrack);
    std::string manyTempos;
    // Every tempo here is 1 µs a quarter at delta 0, so 200000 tempo events in two tracks give no
    // notes. The file must be read without a problem.
    for (int i = 0; i < 100000; ++i) manyTempos += std::string("\x00\xFF\x51\x03\x00\x00\x01", 7);
    struct Case {
        const char* name;
        std::string bytes;
        MidiFileProblem problem;
    };
    const std::vector<Case> cases = {
        {"empty", "", MidiFileProblem::NotMidi},
        {"text", "hello, this is not a MIDI file at all", MidiFileProblem::NotMidi},
        {"header cut", good.substr(0, 10), MidiFileProblem::Truncated},
        {"truncated in an event", good.substr(0, good.size() - 6), MidiFileProblem::BadChunk},
        {"track chunk longer than the file", Header(0, 1, 96) + "MTrk" + Big(1000, 4) + note, MidiFileProblem::BadChunk},
        {"header chunk too short", "MThd" + Big(2, 4) + Big(0, 2) + Track(note), MidiFileProblem::BadChunk},
        {"event cut inside its chunk", Header(0, 1, 96) + Track(std::string("\x00\x90\x40", 3)), MidiFileProblem::Truncated},
        {"zero tempo", Header(0, 1, 96) + Track(std::string("\x00\xFF\x51\x03\x00\x00\x00", 7) + note), MidiFileProblem::ZeroTempo},
        {"huge delta", Header(0, 1, 1) + Track(std::string("\x00\xFF\x51\x03\xFF\xFF\xFF", 7) + std::string("\xFF\xFF\xFF\x7F\x90\x40\x40", 7)),
         MidiFileProblem::TooLong},
        {"delta of five bytes", Header(0, 1, 96) + Track(std::string("\x80\x80\x80\x80\x00\x90\x40\x40", 8)), MidiFileProblem::BadEvent},
        {"data without a status", Header(0, 1, 96) + Track(std::string("\x00\x40\x40", 3)), MidiFileProblem::BadEvent},
        {"system message", Header(0, 1, 96) + Track(std::string("\x00\xF8", 2)), MidiFileProblem::BadEvent},
        {"format 2", Header(2, 1, 96) + Track(note), MidiFileProblem::Format},
        {"division 0", Header(0, 1, 0) + Track(note), MidiFileProblem::Division},
        {"bad SMPTE rate", Header(0, 1, (256 - 23) << 8 | 4) + Track(note), MidiFileProblem::Division},
        {"no track", Header(0, 1, 96), MidiFileProblem::Truncated},
        {"tempo changes back to back, nothing to play", Header(0, 1, 96) + Track(manyTempos) + Track(manyTempos),
         MidiFileProblem::None},
    };
    // Events are checked only when a case is refused. The tempo-only case passes on its problem
    // code alone.
    for (const Case& c : cases) {
        const MidiFileContent content = Read(c.bytes);
        EXPECT_EQ(content.problem, c.problem) << c.name;
        if (content.problem != MidiFileProblem::None) {
            EXPECT_TRUE(content.events.empty()) << c.name;
        }
    }
}

// One event more than MaxEvents must be refused, as must a track body of MaxFileBytes, whose chunk
// and header bytes push the file past the byte limit.
TEST(MidiFileReader, RefusesMoreEventsThanItsLimitAndFilesLargerThanItsLimit) {
    std::string body;
    for (std::size_t i = 0; i <= midi_file_limits::MaxEvents; ++i) body += std::string("\x00\xB0\x07\x00", 4);
    EXPECT_EQ(Read(Header(0, 1, 96) + Track(body)).problem, MidiFileProblem::TooManyEvents);
    EXPECT_EQ(Read(Header(0, 1, 96) + Track(std::string(midi_file_limits::MaxFileBytes, '\0'))).problem,
              MidiFileProblem::TooLarge);
}

namespace {

// The player is declared last, so the mutex, condition variable and vector its callbacks use are
// built before it starts. It is also destroyed first, before them. Its callbacks are: a step of
// events sent together, the file's natural end, and the keys' instrument (bank 2, program 44).
struct Sink {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<MidiFileEvent> sent;
    bool ended = false;
    MidiFilePlayer player{[this](std::span<const MidiFileEvent> step) {
                              const std::lock_guard guard(lock);
                              sent.insert(sent.end(), step.begin(), step.end());
                              changed.notify_all();
                          },
                          [this] {
                              const std::lock_guard guard(lock);
                              ended = true;
                              changed.notify_all();
                          },
                          [] { return MidiFilePlayer::Instrument{2, 44}; }};
    // The predicate runs under the lock, so it may read `sent` and `ended` directly. Returns false
    // after 10 s without the condition.
    template <class Done> bool WaitFor(Done done) {
        std::unique_lock guard(lock);
        return changed.wait_for(guard, std::chrono::seconds(10), [&] { return done(); });
    }
    std::vector<MidiFileEvent> Sent() {
        const std::lock_guard guard(lock);
        return sent;
    }
};

// Keeps only the status bytes, for checks where the data bytes do not matter.
std::vector<std::uint8_t> Statuses(const std::vector<MidiFileEvent>& events) {
    std::vector<std::uint8_t> statuses;
    for (const auto& e : events) statuses.push_back(e.status);
    return statuses;
}

} // namespace

// What a file changed is put back on every channel it used: its notes off,
// then the pedals up, the controllers reset, the bend centred, All Notes
// Off; volume and pan where it set them, the first program on channels other
// than the keys'; then the keys' instrument on channel 0.
TEST(MidiFilePlayer, StopPutsBackWhatTheFileChangedOnEveryChannelItUsed) {
    // The last event is an hour away, so after the first eight the player is still waiting. On
    // channel 3, note 65 has already gone off at 1000 µs, so only notes 60 and 64 are left
    // sounding.
    Sink sink;
    sink.player.Play({{0, 0x90, 60, 100}, {0, 0xB0, 64, 127}, {0, 0xE0, 0, 0x70}, {0, 0xC3, 40, 0},
                      {0, 0x93, 64, 100}, {0, 0x93, 65, 100}, {0, 0xB3, 7, 30}, {1000, 0x83, 65, 0},
                      {3'600'000'000, 0x90, 70, 1}});
    // Eight is every event before the hour-long gap. Stopping earlier would race with the messages
    // still being sent.
    ASSERT_TRUE(sink.WaitFor([&] { return sink.sent.size() == 8; }));
    EXPECT_TRUE(sink.player.Playing());
    sink.player.Stop();
    EXPECT_FALSE(sink.player.Playing());
    const auto sent = sink.Sent();
    // Everything after the file's own eight messages is what Stop sent to put the channels back.
    const auto restored = std::vector(sent.begin() + 8, sent.end());
    EXPECT_THAT(restored, ElementsAre(MidiFileEvent{0, 0x80, 60, 0}, MidiFileEvent{0, 0x83, 64, 0},
                                      // channel 0
                                      MidiFileEvent{0, 0xB0, 64, 0}, MidiFileEvent{0, 0xB0, 66, 0},
                                      MidiFileEvent{0, 0xB0, 67, 0}, MidiFileEvent{0, 0xB0, 121, 0},
                                      MidiFileEvent{0, 0xE0, 0, 0x40}, MidiFileEvent{0, 0xB0, 123, 0},
                                      // channel 3: volume and pan, its program
                                      MidiFileEvent{0, 0xB3, 64, 0}, MidiFileEvent{0, 0xB3, 66, 0},
                                      MidiFileEvent{0, 0xB3, 67, 0}, MidiFileEvent{0, 0xB3, 121, 0},
                                      MidiFileEvent{0, 0xE3, 0, 0x40}, MidiFileEvent{0, 0xB3, 7, 100},
                                      MidiFileEvent{0, 0xB3, 10, 64}, MidiFileEvent{0, 0xB3, 123, 0},
                                      MidiFileEvent{0, 0xB3, 0, 0}, MidiFileEvent{0, 0xC3, 0, 0},
                                      // the keys' instrument
                                      MidiFileEvent{0, 0xB0, 0, 2}, MidiFileEvent{0, 0xC0, 44, 0}));
    // Stop does not count as reaching the end, so the end callback never runs.
    EXPECT_FALSE(sink.ended);
}

// Note 62 has no off in the file, so the put-back starts with 0x85 62. That is why the fourth
// status is 0x85 and its data1 is 62.
TEST(MidiFilePlayer, PlaysToTheEndInOrderAndPutsBackWhatTheFileLeft) {
    Sink sink;
    sink.player.Play({{0, 0x95, 60, 100}, {2000, 0x95, 62, 100}, {4000, 0x85, 60, 0}});
    ASSERT_TRUE(sink.WaitFor([&] { return sink.ended; }));
    EXPECT_FALSE(sink.player.Playing());
    const auto sent = sink.Sent();
    std::vector<std::uint8_t> statuses = Statuses(sent);
    statuses.resize(4);
    EXPECT_THAT(statuses, ElementsAre(0x95, 0x95, 0x85, 0x85));
    EXPECT_EQ(sent[3].data1, 62);
    EXPECT_EQ(sent.back(), (MidiFileEvent{0, 0xC0, 44, 0}));
    const std::size_t count = sent.size();
    // Once the end has put everything back, a Stop has nothing left to undo.
    sink.player.Stop(); // after the end: nothing more
    EXPECT_EQ(sink.Sent().size(), count);
}

// The only event is an hour away, so nothing has been sent and the file changed nothing. Stop
// therefore sends no put-back either, not even the keys' instrument.
TEST(MidiFilePlayer, AFileStoppedBeforeItsFirstMessageSendsNothing) {
    Sink sink;
    sink.player.Play({{3'600'000'000, 0x90, 70, 1}});
    sink.player.Stop();
    EXPECT_TRUE(sink.Sent().empty());
}
