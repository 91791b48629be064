// What a screen reader calls each key, in the language the window speaks.
#include "KeyName.h"
#include "UiLanguage.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct KeyNameCase {
    int key;
    int transpose;
    const char* chinese;
    const char* english;
};

const std::vector<KeyNameCase> KeyNameCases = {
    {24, 36, "C4", "C4"},
    {25, 36, "升C4 黑键", "C sharp 4 black key"},
    {0, 36, "C2", "C2"},
    {64, 36, "E7", "E7"},
    {0, 0, "C-1", "C-1"},
    {1, 0, "升C-1 黑键", "C sharp -1 black key"},
    {64, 63, "G9", "G9"},
    {11, 36, "B2", "B2"},
    {10, 36, "升A2 黑键", "A sharp 2 black key"},
    // At other transpositions a white key may sound a sharp and a black one a natural.
    {0, 37, "升C2", "C sharp 2"},
    {1, 37, "D2 黑键", "D2 black key"},
};

TEST(KeyNames, PitchWithOctaveSharpsSpokenAndBlackKeysSaidInBothLanguages) {
    for (const KeyNameCase& c : KeyNameCases) {
        EXPECT_EQ(KeyName(c.key, c.transpose), QString::fromUtf8(c.chinese)) << c.key << " at " << c.transpose;
    }
    ASSERT_TRUE(UseLanguage(UiLanguage::English));
    for (const KeyNameCase& c : KeyNameCases) {
        EXPECT_EQ(KeyName(c.key, c.transpose), QString::fromUtf8(c.english)) << c.key << " at " << c.transpose;
    }
    ASSERT_TRUE(UseLanguage(UiLanguage::Chinese));
    EXPECT_EQ(KeyName(25, 36), QString::fromUtf8("升C4 黑键")) << "back to the texts as written";
}

TEST(KeyNames, PitchNamesOfTheWholeMidiRange) {
    EXPECT_EQ(PitchName(60), QStringLiteral("C4"));
    EXPECT_EQ(PitchName(69), QStringLiteral("A4"));
    EXPECT_EQ(PitchName(127), QStringLiteral("G9"));
    EXPECT_EQ(PitchName(-1), QString()) << "below the range there is no pitch";
}

} // namespace
