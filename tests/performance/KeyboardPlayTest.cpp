/*
 * Tests typed-key handling and key-map file loading. The typed-character tests build a map whose
 * entries are all distinct notes, strike one key, pass HandleTypedChar a character with a layout
 * and range, and check that the old note stops and, when the character maps, the expected entry's
 * note sounds. The list-text test checks the column where the range and layout texts start. The
 * key-map tests write tdhao.txt into a temporary folder, prefill the map with 9, run LoadKeyMap,
 * then compare every entry and each returned problem, which must name the file's full path.
 */
#include "KeyboardPlay.h"
#include "PerformanceTestSupport.h"
#include "Verbatim.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int V = 100;
// Key 1 is struck before each case, so there is a sounding note for the typed character to stop.
constexpr std::int16_t Sounding = 1;

// Every entry holds a different key, so the note sounded names the entry read.
KeyMap DistinctKeyMap() {
    KeyMap map{};
    // Entry i holds note 40 + i, e.g. entry 7 holds 47, so no two entries share a note.
    for (int i = 0; i < KeyMapSize; ++i) map[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(40 + i);
    return map;
}

// One row: character code, layout index, range index, and the key-map entry expected to sound.
struct CharCase {
    int code;
    int layout;
    int range;
    std::optional<int> entry;  // none: the sounding note stops, nothing new
};

void ExpectTyped(const CharCase& c) {
    SCOPED_TRACE("code " + std::to_string(c.code) + " layout " + std::to_string(c.layout) + " range " +
                 std::to_string(c.range));
    const KeyMap map = DistinctKeyMap();
    RecordingOutput out;
    SharedPerformance performance(out);
    performance.SetVelocity(V);
    performance.StrikeTypedKey(Sounding);
    // Discards the strike's own output, so the check below sees only what HandleTypedChar sends.
    out.Take();

    HandleTypedChar(performance, map, c.code, c.layout, c.range);

    // The earlier note stops in every case, whether or not the character maps.
    std::vector<NoteMessage> expected{Off(Sounding)};
    if (c.entry) expected.push_back(On(map[static_cast<std::size_t>(*c.entry)], V));
    EXPECT_EQ(out.Take(), expected);
}

TEST(TypedCharTest, CharacterLayoutAndRangeChooseTheKeyMapEntry) {
    // The same character can land on different entries: '-' gives 14 in both layouts at range 2,
    // Backspace gives 15 in layout 0 but 14 in layout 1 at range 0, and backslash sounds nothing
    // in layout 1.
    const std::vector<CharCase> cases = {
        {27, 0, 0, 0},     // Esc
        {27, 1, 3, 3},
        {'`', 0, 0, 1},
        {'1', 0, 0, 2},
        {'5', 0, 1, 7},
        {'9', 1, 5, 15},
        {'0', 0, 0, 11},
        {'-', 0, 2, 14},
        {'-', 1, 2, 14},
        {'=', 1, 0, 13},
        {'\\', 0, 0, 14},
        {'\\', 1, 0, std::nullopt},
        {8, 0, 0, 15},     // Backspace
        {8, 1, 0, 14},
        {13, 0, 0, 16},    // Enter
        {13, 1, 0, 15},
        {'*', 0, 0, 16},
        {'*', 1, 4, 19},
        {13, 0, 5, 21},    // the extra-high do
        {8, 1, 5, 19},
    };
    for (const CharCase& c : cases) ExpectTyped(c);
}

TEST(TypedCharTest, OtherCharactersOnlySilenceAtEveryRange) {
    // Shifted symbols, letters, Tab, NUL, DEL and a code point above 0xFF, each under both layouts
    // and all six ranges.
    for (const int code : std::vector<int>{' ', '!', '@', '(', ')', '_', '+', 'a', 'Z', '~', '|', 9, 0, 127, 0x4E00})
        for (int layout = 0; layout < 2; ++layout)
            for (int range = 0; range < 6; ++range) ExpectTyped({code, layout, range, std::nullopt});
}

TEST(TypedCharTest, AutoRepeatSoundsOnlyWhenRestrikeIsAllowed) {
    const KeyMap map = DistinctKeyMap();
    RecordingOutput out;
    SharedPerformance performance(out);
    performance.SetVelocity(V);
    // The first '5' at layout 0, range 0 sounds entry 6, note 46; its output is discarded.
    HandleTypedChar(performance, map, '5', 0, 0);
    out.Take();

    // A repeated character with no allowance sends nothing at all, not even a note-off.
    HandleTypedChar(performance, map, '5', 0, 0);
    EXPECT_TRUE(out.Take().empty());

    performance.AllowRestrike();
    HandleTypedChar(performance, map, '5', 0, 0);
    // With the allowance granted, the same note stops and then sounds again.
    EXPECT_EQ(out.Take(), (std::vector<NoteMessage>{Off(map[6]), On(map[6], V)}));
}

TEST(TypedCharTest, ListTextsLineUpWithTheKeys) {
    // UTF-8 bytes of a full-width tilde; every range text must contain one.
    const std::string fullWidthTilde = "\xEF\xBD\x9E";
    for (const std::string& text : RangeTexts) {
        // Range texts begin after 13 leading spaces and layout texts after 3.
        EXPECT_EQ(text.find_first_not_of(' '), 13u) << text;
        EXPECT_NE(text.find(fullWidthTilde), std::string::npos) << text;
    }
    for (const std::string& text : LayoutTexts) EXPECT_EQ(text.find_first_not_of(' '), 3u) << text;
    // Only the first layout has a backslash key.
    EXPECT_NE(LayoutTexts[0].find('\\'), std::string::npos);
    EXPECT_EQ(LayoutTexts[1].find('\\'), std::string::npos);
}

// ---- Key-map file ----

std::string Join(int from, int to, const std::string& separator) {
    std::string text;
    // Join(1, 3, ",") gives "1,2,3": the separator goes only between values.
    for (int v = from; v <= to; ++v) text += (v == from ? "" : separator) + std::to_string(v);
    return text;
}

// The map entries 0..count-1 hold 1..count.
std::vector<int> Counting(int count) {
    std::vector<int> values;
    for (int v = 1; v <= count; ++v) values.push_back(v);
    return values;
}

// Takes the vector by copy so calls nest, e.g. With(With(c, 4, 0), 5, 0) zeroes entries 4 and 5;
// at throws on a bad index.
std::vector<int> With(std::vector<int> values, std::size_t index, int value) {
    values.at(index) = value;
    return values;
}

struct KeyMapCase {
    const char* name;
    std::string content;
    std::vector<int> loaded;         // entries from 0 on; all later ones 0
    std::vector<std::string> marks;  // one per problem expected, found in its text
};

TEST(KeyMapFileTest, LoadsValuesAndReportsBadOnes) {
    // A bad field loads as 0 while the fields after it still load, and its mark holds its 1-based
    // position, so index 2 is field 3; a short file's mark holds how many values were read, 3 or 0
    // here. 100000 in the last field is past 16 bits and zeroes entry 20, field 21.
    const std::vector<KeyMapCase> cases = {
        {"commas, 21 values", Join(1, 21, ","), Counting(21), {}},
        {"blanks and CRLF over lines, 22 values",
         Join(1, 8, " ") + "\r\n" + Join(9, 15, "\t") + "  \r\n  " + Join(16, 22, " , ") + "\r\n", Counting(22), {}},
        {"byte order mark", "\xEF\xBB\xBF" + Join(1, 21, ", "), Counting(21), {}},
        {"nothing after the 22nd value is read", Join(1, 22, ",") + ",63,x,99\n", Counting(22), {}},
        {"field that is not an integer", "1,2,3a," + Join(4, 21, ","), With(Counting(21), 2, 0), {"第 3 项"}},
        {"empty field", "1,," + Join(3, 21, ","), With(Counting(21), 1, 0), {"第 2 项"}},
        {"field in the Chinese code page", "1,\xB4\xF3," + Join(3, 21, ","), With(Counting(21), 1, 0),
         {"第 2 项“" + Verbatim("??") + "”"}},
        {"field in UTF-8", "1,十," + Join(3, 21, ","), With(Counting(21), 1, 0), {"第 2 项“" + Verbatim("十") + "”"}},
        {"values outside 0..64", "1,2,3,4,65,-1," + Join(7, 21, ","), With(With(Counting(21), 4, 0), 5, 0),
         {"第 5 项", "第 6 项"}},
        {"value past 16 bits", Join(1, 20, ",") + ",100000", With(Counting(21), 20, 0), {"第 21 项"}},
        {"fewer than 21 values", "5, 6, 7\n", {5, 6, 7}, {"3 个"}},
        {"empty file", "", {}, {"0 个"}},
    };
    for (const KeyMapCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.Write("tdhao.txt", c.content);
        KeyMap map;
        // Prefilled with 9 so that entries the file does not set are shown to be reset to 0 rather
        // than kept.
        map.fill(9);

        const std::vector<std::string> problems = LoadKeyMap(map, dir.path);

        std::vector<int> expected(KeyMapSize, 0);
        std::copy(c.loaded.begin(), c.loaded.end(), expected.begin());
        EXPECT_EQ(std::vector<int>(map.begin(), map.end()), expected);
        // Problems must come in the order of their marks, e.g. field 5 before field 6.
        ASSERT_EQ(problems.size(), c.marks.size());
        for (std::size_t i = 0; i < problems.size(); ++i) {
            // Every problem names the file by its full path inside the temporary folder.
            EXPECT_NE(problems[i].find((dir.path / "tdhao.txt").string()), std::string::npos) << problems[i];
            EXPECT_NE(problems[i].find(c.marks[i]), std::string::npos) << problems[i];
        }
    }
}

// A field that is not an integer is quoted in its message as it is only when
// it is well-formed UTF-8; otherwise its bytes from 80 up show as "?".
TEST(KeyMapFileTest, QuotesAFieldAsItIsOnlyWhenItIsWellFormedUtf8) {
    const std::vector<std::pair<std::string, std::string>> fieldShown = {
        {"\xC2\xA0", "\xC2\xA0"},                 // U+00A0, the lowest two-byte form
        {"\xDF\xBF", "\xDF\xBF"},                 // U+07FF
        {"\xE0\xA0\x80", "\xE0\xA0\x80"},         // U+0800
        {"\xED\x9F\xBF", "\xED\x9F\xBF"},         // U+D7FF, just below the surrogates
        {"\xEE\x80\x80", "\xEE\x80\x80"},         // U+E000, just above them
        {"\xF0\x90\x80\x80", "\xF0\x90\x80\x80"}, // U+10000
        {"\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"}, // U+10FFFF, the highest
        {"\xC0\x80", "??"},                       // overlong NUL
        {"\xC1\xA0", "??"},                       // overlong U+0060
        {"\xE0\x9F\xBF", "???"},                  // overlong U+07FF
        {"\xF0\x8F\xBF\xBF", "????"},             // overlong U+FFFF
        {"\xED\xA0\x80", "???"},                  // surrogate U+D800
        {"\xED\xBF\xBF", "???"},                  // surrogate U+DFFF
        {"\xF4\x90\x80\x80", "????"},             // above U+10FFFF
        {"\xF5\x80\x80\x80", "????"},             // lead bytes F5..FF never occur
        {"\xF7\xBF\xBF\xBF", "????"},
        {"\xFF", "?"},
        {"a\x80" "b", "a?b"},                      // a lone continuation byte
        {"\xE5\x8D", "??"},                        // cut short at the end
        {"\xE5\x8Dx", "??x"},                      // cut short before ASCII
        {"\xE5\x8D\x81\xB4\xF3", "?????"},         // valid UTF-8 then the Chinese code page
    };
    for (const auto& [field, shown] : fieldShown) {
        SCOPED_TRACE(::testing::PrintToString(field));
        TempDir dir;
        // Fields 1 and 3 to 21 are valid, 21 fields in all, so exactly one problem is expected.
        dir.Write("tdhao.txt", "1," + field + "," + Join(3, 21, ","));
        KeyMap map;

        const std::vector<std::string> problems = LoadKeyMap(map, dir.path);

        ASSERT_EQ(problems.size(), 1u);
        EXPECT_NE(problems[0].find("第 2 项“" + Verbatim(shown) + "”"), std::string::npos) << problems[0];
    }
}

TEST(KeyMapFileTest, MissingFileLeavesEveryKeySilent) {
    TempDir dir;
    KeyMap map;
    // Prefilled so the check below shows a missing file still resets every entry to 0.
    map.fill(9);

    const std::vector<std::string> problems = LoadKeyMap(map, dir.path);

    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find((dir.path / "tdhao.txt").string()), std::string::npos) << problems[0];
    // The missing-file wording must appear next to the path.
    EXPECT_NE(problems[0].find("找不到"), std::string::npos) << problems[0];
    for (const std::int16_t key : map) EXPECT_EQ(key, 0);
}

} // namespace
