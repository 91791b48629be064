/*
 * Checks the data shipped in TONWICK_DATA_DIR. It loads the key map through LoadKeyMap and checks
 * its 22 entries against a major scale. It reads the song file haap.txt line by line with
 * ParseSongLine. Finally it plays the real song through a SongPlayer until the player stops on its
 * own.
 */
#include "KeyboardPlay.h"
#include "PerformanceTestSupport.h"
#include "SongPlayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::filesystem::path DataDir = TONWICK_DATA_DIR;

// Semitones between consecutive steps of a major scale, from do.
constexpr std::array<int, 7> MajorSteps = {2, 2, 1, 2, 2, 2, 1};
// Offset the low do is checked against: map[0] + 36 must be a multiple of 12.
constexpr int StartTranspose = 36;

TEST(ShippedDataTest, KeyMapIsThreeMajorOctavesAndATopDoFromAC) {
    KeyMap map;
    const std::vector<std::string> problems = LoadKeyMap(map, DataDir);
    EXPECT_TRUE(problems.empty()) << (problems.empty() ? "" : problems.front());

    for (int i = 0; i < 22; ++i) {
        EXPECT_GE(map[i], 1) << "entry " << i;
        EXPECT_LE(map[i], 64) << "entry " << i;
    }
    for (int i = 22; i < KeyMapSize; ++i) EXPECT_EQ(map[i], 0) << "entry " << i;
    // Differences follow MajorSteps cyclically. The 21 steps add up to 36 semitones, three
    // octaves, so for example map[7] - map[0] is 12 and map[21] - map[0] is 36.
    for (int i = 0; i + 1 < 22; ++i) EXPECT_EQ(map[i + 1] - map[i], MajorSteps[i % 7]) << "entry " << i;
    EXPECT_EQ((map[0] + StartTranspose) % 12, 0) << "low do is not a C";

    // Exactly 22 values: nothing is left unread at the end of the file.
    std::ifstream file(DataDir / "tdhao.txt");
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // Commas become spaces, so comma-separated and whitespace-separated values are counted alike.
    std::replace(text.begin(), text.end(), ',', ' ');
    std::istringstream fields(text);
    int count = 0;
    for (std::string field; fields >> field;) ++count;
    EXPECT_EQ(count, 22);
}

TEST(ShippedDataTest, SongIsLongEnoughHasRestsAndEndsWithEnd) {
    std::ifstream file(DataDir / "haap.txt");
    ASSERT_TRUE(file.is_open());
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) lines.push_back(line);

    const auto end = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return ParseSongLine(l).IsEnd; });
    ASSERT_NE(end, lines.end()) << "no End line";
    EXPECT_EQ(end + 1, lines.end()) << "lines after End";

    int notes = 0, rests = 0;
    std::set<long long> pitchClasses;
    for (auto it = lines.begin(); it != end; ++it) {
        const long long v = ParseSongLine(*it).Value;
        // Values of 100 or more count as rests and are left out of the pitch checks.
        if (v >= 100) {
            ++rests;
            continue;
        }
        ++notes;
        EXPECT_GE(v, -7) << *it;
        EXPECT_LE(v, 33) << *it;
        // Worked: v = -7 gives 32 % 12 = 8, and v = 3 gives 42 % 12 = 6. The outer + 12 and % 12
        // keep the class within 0..11 even if the inner sum is negative.
        pitchClasses.insert(((v + 7 + 32) % 12 + 12) % 12);
    }
    EXPECT_GE(end - lines.begin(), 40);
    EXPECT_GT(rests, 0);
    EXPECT_GT(notes, 0);

    // The notes keep to one major scale.
    bool inSomeKey = false;
    for (int root = 0; root < 12 && !inSomeKey; ++root) {
        std::set<long long> scale;
        // Builds the seven pitch classes of the major scale on root; root 0 gives
        // {0,2,4,5,7,9,11}. std::includes needs both ranges sorted, which std::set provides.
        for (int i = 0, pc = root; i < 7; pc += MajorSteps[i++]) scale.insert(pc % 12);
        inSomeKey = std::includes(scale.begin(), scale.end(), pitchClasses.begin(), pitchClasses.end());
    }
    EXPECT_TRUE(inSomeKey);
}

TEST(ShippedDataTest, SongPlaysToItsEndAndFallsSilent) {
    RecordingOutput out;
    SharedPerformance performance(out);
    performance.SetVelocity(100);
    RecordingHost host(performance);
    SongPlayer player(performance, host);
    ASSERT_TRUE(player.StartSong(DataDir).empty());

    int ticks = 0;
    // The tick cap keeps a song that never stops from hanging the test.
    while (player.Playing() && ticks < 100000) {
        player.SongStep();
        ++ticks;
    }
    EXPECT_FALSE(player.Playing());
    EXPECT_GT(ticks, 40);
    // -1 means the pointer slot has nothing sounding once the song is over.
    EXPECT_EQ(performance.Snapshot().SoundingNote(PointerSlot), -1);
    // The final host request after the song ends re-enables the play button.
    EXPECT_EQ(host.calls.back(), "play button on");
}

} // namespace
