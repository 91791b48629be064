#include "TakeJournal.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

// The journal grows with the take and reads back what was written; a record
// cut off by a kill is left out, a file that is no journal is refused.
TEST(TakeJournal, ReadsBackWhatWasWrittenAsTheTakeGrew) {
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "take-journal-test.journal";
    std::vector<MidiFileEvent> take = {{0, 0xC0, 44, 0}, {1500, 0x90, 60, 100}};
    TakeJournal journal;
    ASSERT_TRUE(journal.Open(path));
    ASSERT_TRUE(journal.CatchUp(MidiMessageList(take)));
    take.push_back({86'400'000'000, 0x80, 60, 0});
    take.push_back({86'400'000'001, 0xEF, 0x12, 0x34});
    ASSERT_TRUE(journal.CatchUp(MidiMessageList(take)));
    EXPECT_EQ(journal.Written(), take.size());
    EXPECT_EQ(ReadTakeJournal(path), take);

    { std::ofstream(path, std::ios::binary | std::ios::app) << "\x01\x02\x03"; }
    EXPECT_EQ(ReadTakeJournal(path), take);

    journal.Remove();
    EXPECT_FALSE(std::filesystem::exists(path));
    { std::ofstream(path, std::ios::binary) << "MThd"; }
    EXPECT_FALSE(ReadTakeJournal(path));
    std::filesystem::remove(path);
}
