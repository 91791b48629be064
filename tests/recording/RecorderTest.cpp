#include "MidiFileReader.h"
#include "Recorder.h"
#include "StandardMidiFileWriter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

TEST(Recorder, BeginsWithTheInstrumentInForceAndKeepsOnlyWhatIsSentWhileOn) {
    Recorder recorder;
    recorder.Sent(0xB0, 0, 3);
    recorder.Sent(0xC0, 44, 0);
    recorder.Sent(0x90, 60, 100); // before the take
    EXPECT_FALSE(recorder.Unsaved());
    recorder.Start();
    EXPECT_FALSE(recorder.Unsaved()); // the instrument alone is nothing to save
    recorder.Sent(0x90, 61, 100);
    recorder.Stop();
    recorder.Sent(0x80, 61, 0); // after it
    const auto take = recorder.Take();
    ASSERT_EQ(take.size(), 3u);
    EXPECT_EQ(take[0], (MidiFileEvent{0, 0xB0, 0, 3}));
    EXPECT_EQ(take[1], (MidiFileEvent{0, 0xC0, 44, 0}));
    EXPECT_EQ(take[2].status, 0x90);
    EXPECT_EQ(take[2].data1, 61);
    EXPECT_TRUE(recorder.Unsaved());
    recorder.MarkSaved();
    EXPECT_FALSE(recorder.Unsaved());
    EXPECT_TRUE(recorder.Restore({{5, 0x90, 1, 2}}));
    EXPECT_TRUE(recorder.Unsaved());
    recorder.Discard();
    EXPECT_FALSE(recorder.Unsaved());
    EXPECT_TRUE(recorder.Take().empty());
}


// A take stops at the limit, says so once, keeps what it has, and what it
// has makes a file the reader plays.
TEST(Recorder, StopsAtTheLimitOnceAndItsFileIsOneTheReaderTakes) {
    Recorder recorder;
    int told = 0;
    recorder.SetLimitReached([&] { ++told; });
    recorder.Sent(0xC0, 44, 0);
    recorder.Start();
    for (std::size_t i = 0; i < midi_file_limits::MaxTakeMessages + 10; ++i)
        recorder.Sent(i % 2 ? 0x80 : 0x90, static_cast<std::uint8_t>(i / 2 % 128), i % 2 ? 0 : 100);
    EXPECT_FALSE(recorder.Recording());
    EXPECT_EQ(told, 1);
    EXPECT_EQ(recorder.Messages().Count(), midi_file_limits::MaxTakeMessages);
    EXPECT_TRUE(recorder.Unsaved());
    const std::string file = StandardMidiFile(recorder.Messages());
    const std::vector<std::uint8_t> bytes(file.begin(), file.end());
    const MidiFileContent content = ReadStandardMidiFile(std::span<const std::uint8_t>(bytes));
    EXPECT_EQ(content.problem, MidiFileProblem::None);
    EXPECT_GE(content.events.size(), midi_file_limits::MaxTakeMessages);

    // A file over the take's limit is not made the take.
    std::vector<MidiFileEvent> tooMany(midi_file_limits::MaxTakeMessages + 1, MidiFileEvent{0, 0xB0, 7, 0});
    EXPECT_FALSE(recorder.Restore(tooMany));
    EXPECT_EQ(recorder.Messages().Count(), midi_file_limits::MaxTakeMessages);
}

// Writing the take reads it where it lies while sends go on from another
// thread: the file holds the messages up to the moment of the view.
TEST(Recorder, ATakeIsWrittenWhileAnotherThreadGoesOnSending) {
    Recorder recorder;
    recorder.Start();
    for (int i = 0; i < 10'000; ++i) recorder.Sent(0x90, 60, 1);
    std::atomic<bool> done = false;
    std::thread sender([&] {
        while (!done) recorder.Sent(0x80, 60, 0);
    });
    const Recorder::View view = recorder.Messages();
    const std::string file = StandardMidiFile(view);
    while (recorder.Messages().Count() == view.Count()) std::this_thread::yield();
    done = true;
    sender.join();
    const std::vector<std::uint8_t> bytes(file.begin(), file.end());
    const MidiFileContent content = ReadStandardMidiFile(std::span<const std::uint8_t>(bytes));
    ASSERT_EQ(content.problem, MidiFileProblem::None);
    EXPECT_EQ(content.events.size(), view.Count() + (view.At(view.Count() - 1).status == 0x90 ? 1 : 0));
    EXPECT_GT(recorder.Messages().Count(), view.Count());
}
