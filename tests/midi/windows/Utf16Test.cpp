#include "Utf16.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

struct Conversion {
    std::wstring_view utf16;
    std::string utf8;
};

class Utf16Test : public testing::TestWithParam<Conversion> {};

TEST_P(Utf16Test, BecomesUtf8WithoutLoss) { EXPECT_EQ(Utf8FromUtf16(GetParam().utf16), GetParam().utf8); }

INSTANTIATE_TEST_SUITE_P(
    Names, Utf16Test,
    testing::Values(Conversion{L"", ""}, Conversion{L"Port 1", "Port 1"},
                    Conversion{L"Prüfgerät ü", "Pr\xC3\xBC" "fger\xC3\xA4t \xC3\xBC"},
                    Conversion{L"\u266A", "\xE2\x99\xAA"},                  // ♪
                    Conversion{L"\u97F3\u4E50", "\xE9\x9F\xB3\xE4\xB9\x90"}, // 音乐
                    Conversion{L"\U0001D11E", "\xF0\x9D\x84\x9E"},           // a surrogate pair
                    // A fixed-size name field: the name ends at its first NUL.
                    Conversion{std::wstring_view(L"ab\0cd", 5), "ab"},
                    // A lone surrogate cannot be UTF-8: it becomes U+FFFD.
                    Conversion{std::wstring_view(L"\xD834x", 2), "\xEF\xBF\xBDx"}));

} // namespace
