/*
 * Tests SongPlayer against songs written into a temp dir. It first checks how ParseSongLine
 * handles end markers, rounding and junk. It then checks the note messages and host requests each
 * SongStep produces. A test calls StartSong, then SongStep once per line, comparing
 * RecordingOutput::Take and host.calls against expected lists. The tests show a value v striking
 * board keys v+7 and v+31, at transpose 32.
 */
#include "PerformanceTestSupport.h"
#include "SongPlayer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The transposition StartSong is expected to set ("transpose 32" in StartCalls), so expected notes
// are key + 32.
constexpr int SongTranspose = 32;
constexpr int V = 100;

struct ParseCase {
    const char* line;
    bool isEnd;
    long long value;
};

TEST(SongLineTest, ParsesTheEndMarkerAndRoundedValues) {
    // Halves round to even: 2.5 gives 2, 3.5 gives 4, -2.5 gives -2 and 0.5 gives 0, while
    // anything past a half rounds away. Only a leading number counts: "12abc" gives 12, "7 9"
    // gives 7, and lines with no number give 0. End is recognised only with that exact case and
    // with only whitespace around it.
    const std::vector<ParseCase> cases = {
        {" End ", true, 0},
        {"\tEnd\r", true, 0},
        {"end", false, 0},
        {"End.", false, 0},
        {"2.5", false, 2},
        {"3.5", false, 4},
        {"-2.5", false, -2},
        {"2.50001", false, 3},
        {"2.4999", false, 2},
        {"0.5", false, 0},
        {".5", false, 0},
        {".51", false, 1},
        {"-7", false, -7},
        {"+4", false, 4},
        {"103", false, 103},
        {"", false, 0},
        {"  \r", false, 0},
        {"12abc", false, 12},
        {"7 9", false, 7},
        {"abc", false, 0},
        {"-", false, 0},
        {" 9\t\r", false, 9},
        {"00000000000000000000000000012", false, 12},
        {"100000", false, 100000},
    };
    for (const ParseCase& c : cases) {
        const SongLine parsed = ParseSongLine(c.line);
        EXPECT_EQ(parsed.IsEnd, c.isEnd) << '"' << c.line << '"';
        if (!c.isEnd) {
            EXPECT_EQ(parsed.Value, c.value) << '"' << c.line << '"';
        }
    }
}

// A 400-digit value far beyond long long must still land on the rest side (100 and up) or below
// the board (under -7), never inside the playable range.
TEST(SongLineTest, OverlongNumbersKeepTheirSide) {
    const std::string digits(400, '9');
    const SongLine rest = ParseSongLine(digits + ".5");
    EXPECT_FALSE(rest.IsEnd);
    EXPECT_GE(rest.Value, 100);
    const SongLine low = ParseSongLine("-" + digits);
    EXPECT_LT(low.Value, -7);
}

// A player, its state and its recorders, with the song in a temp dir.
struct Rig {
    RecordingOutput out;
    // Members are built in declaration order: out before performance, and performance before host
    // and player. Reordering them would hand out references to objects not yet constructed.
    SharedPerformance performance{out};
    RecordingHost host{performance};
    SongPlayer player{performance, host};
    TempDir dir;

    explicit Rig(const std::string& song) {
        performance.SetVelocity(V);
        dir.Write("haap.txt", song);
    }
};

std::vector<NoteMessage> MutedAt(int transpose) {
    std::vector<NoteMessage> offs;
    // Expected mute: a note-off for each of the KeyCount keys at the given transposition, key 0
    // first.
    for (int key = 0; key < KeyCount; ++key) offs.push_back(Off(key + transpose));
    return offs;
}

const std::vector<std::string> StartCalls = {"device 0", "instrument 9", "transpose 32", "clock on",
                                             "play button off"};
const std::vector<std::string> StopCalls = {"clock off", "play button on"};

TEST(SongPlayerTest, NoteStepRestAndEndInEveryLineStyle) {
    const std::vector<std::pair<const char*, std::string>> songs = {
        {"LF", "3\n103\nEnd\n"},
        {"CRLF", "3\r\n103\r\nEnd\r\n"},
        {"byte order mark and blanks", "\xEF\xBB\xBF 3\t\n  103 \nEnd"},
    };
    for (const auto& [name, song] : songs) {
        SCOPED_TRACE(name);
        Rig rig(song);
        ASSERT_TRUE(rig.player.StartSong(rig.dir.path).empty());
        EXPECT_EQ(rig.host.calls, StartCalls);
        EXPECT_TRUE(rig.player.Playing());
        // The pointer last struck key p, which is sounding.
        const int p = 5;
        rig.performance.StrikePointerKey(p);
        rig.out.Take();
        rig.host.calls.clear();
        const int t = SongTranspose;

        // Line "3": the step releases the pointer's key (5+32), strikes key 10 and releases it,
        // then strikes key 34, leaving one note sounding.
        rig.player.SongStep();
        EXPECT_EQ(rig.out.Take(),
                  (std::vector<NoteMessage>{Off(p + t), On(10 + t, V), Off(10 + t), On(34 + t, V)}));
        EXPECT_TRUE(rig.performance.Snapshot().RestrikeAllowed());

        rig.performance.PollButton(true); // the button held
        rig.player.SongStep();
        EXPECT_TRUE(rig.out.Take().empty());
        EXPECT_TRUE(rig.performance.Snapshot().RestrikeAllowed());
        EXPECT_TRUE(rig.host.calls.empty());

        rig.player.SongStep();
        // End mutes every key and asks the host to stop the clock and re-enable play.
        EXPECT_EQ(rig.out.Take(), MutedAt(t));
        EXPECT_EQ(rig.host.calls, StopCalls);
        EXPECT_FALSE(rig.player.Playing());

        // Idle again: further ticks do nothing.
        rig.player.SongStep();
        EXPECT_TRUE(rig.out.Take().empty());
    }
}

TEST(SongPlayerTest, TheSameNoteTwiceInARowIsStruckTwice) {
    Rig rig("3\n3\nEnd\n");
    ASSERT_TRUE(rig.player.StartSong(rig.dir.path).empty());
    rig.player.SongStep();
    rig.out.Take();
    rig.player.SongStep();
    const int t = SongTranspose;
    // The second "3" first releases key 34 from the first step, then strikes 10 and 34 again, so a
    // repeated line is played rather than skipped.
    EXPECT_EQ(rig.out.Take(), (std::vector<NoteMessage>{Off(34 + t), On(10 + t, V), Off(10 + t), On(34 + t, V)}));
}

TEST(SongPlayerTest, EndOfFileWithoutEndStopsLikeEnd) {
    // Runs with and without a trailing newline: running out of lines stops the song as End does.
    for (const std::string song : {"3\n", "3"}) {
        Rig rig(song);
        ASSERT_TRUE(rig.player.StartSong(rig.dir.path).empty());
        rig.player.SongStep();
        EXPECT_EQ(rig.out.Take().size(), 4u);
        rig.host.calls.clear();

        rig.player.SongStep();
        EXPECT_EQ(rig.out.Take(), MutedAt(SongTranspose));
        EXPECT_EQ(rig.host.calls, StopCalls);
        EXPECT_FALSE(rig.player.Playing());
    }
}

TEST(SongPlayerTest, MissingSongChangesNothing) {
    Rig rig("3\n");
    // The song is deleted after Rig wrote it. StartSong must then report one problem naming the
    // path and change nothing: no host calls, transpose still 0, and SongStep and StopSong after
    // it send nothing.
    std::filesystem::remove(rig.dir.path / "haap.txt");

    const std::vector<std::string> problems = rig.player.StartSong(rig.dir.path);

    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find((rig.dir.path / "haap.txt").string()), std::string::npos) << problems[0];
    EXPECT_TRUE(rig.host.calls.empty());
    EXPECT_FALSE(rig.player.Playing());
    rig.player.SongStep();
    rig.player.StopSong();
    EXPECT_TRUE(rig.out.Take().empty());
    EXPECT_TRUE(rig.host.calls.empty());
    EXPECT_EQ(rig.performance.Snapshot().Transpose(), 0);
}

TEST(SongPlayerTest, StepsOffTheBoardStrikeNothingButAllowRestrike) {
    const int t = SongTranspose;
    struct StepCase {
        long long value;
        std::vector<NoteMessage> expected;
    };
    // With keys v+7 and v+31, -7 and 33 are the edge values: 33 reaches key 64, and 34 would need
    // key 65. Values of 100 and up are rests. Every case must leave restrike allowed.
    const std::vector<StepCase> steps = {
        {-8, {}},
        // Key 0 is the pointer's last key at start-up, so only key 24 sounds.
        {-7, {Off(t), On(24 + t, V)}},
        {33, {Off(t), On(40 + t, V), Off(40 + t), On(64 + t, V)}},
        {34, {}},
        {99, {}},
        {100, {}},
        {-1000000000000LL, {}},
    };
    for (const StepCase& step : steps) {
        SCOPED_TRACE(step.value);
        Rig rig(std::to_string(step.value) + "\nEnd\n");
        ASSERT_TRUE(rig.player.StartSong(rig.dir.path).empty());
        rig.player.SongStep();
        EXPECT_EQ(rig.out.Take(), step.expected);
        EXPECT_TRUE(rig.performance.Snapshot().RestrikeAllowed());
    }
}

TEST(SongPlayerTest, ANewSongStartsAgainFromTheFirstLine) {
    Rig rig("3\nEnd\n");
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(rig.player.StartSong(rig.dir.path).empty());
        // Discards whatever StartSong sent, so sent holds only the first step.
        rig.out.Take();
        rig.player.SongStep();
        const std::vector<NoteMessage> sent = rig.out.Take();
        ASSERT_EQ(sent.size(), 4u);
        // Both rounds must strike key 10 first, so a second StartSong rewinds to the first line.
        EXPECT_EQ(sent[1], On(10 + SongTranspose, V));
        rig.player.SongStep();
        EXPECT_FALSE(rig.player.Playing());
    }
}

} // namespace
