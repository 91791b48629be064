/*
 * Checks the two text readers: DecodeTextLines splits raw bytes into lines, as UTF-8 when they are
 * valid UTF-8 and otherwise as GB18030, and ReadTextLines reads a file whole and returns no value
 * when it cannot.
 */
#include "TextFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

using Lines = std::vector<std::string>;

TEST(TextFile, ReadsUtf8OrChineseCodePageWithEitherLineEnd) {
    struct Case {
        const char* what;
        std::string bytes;
        Lines lines;
    };
    // Only one leading BOM is dropped, LF or CRLF ends a line while a lone CR stays in its line,
    // and a final line end adds no empty line, so "a\n\nb\n" gives three lines.
    const std::vector<Case> cases = {
        {"UTF-8 with BOM and CRLF", "\xEF\xBB\xBF大钢琴\r\n 小号 \r\n", {"大钢琴", " 小号 "}},
        {"GB18030", "\xB4\xF3\xB8\xD6\xC7\xD9\n\xD0\xA1\xBA\xC5", {"大钢琴", "小号"}},
        {"GB18030 after a BOM", "\xEF\xBB\xBF\xB4\xF3\r\n1", {"大", "1"}},
        {"empty lines kept", "a\n\nb\n", {"a", "", "b"}},
        {"empty file", "", {}},
        {"only the leading BOM is skipped", "\xEF\xBB\xBF\xEF\xBB\xBF" "a", {"\xEF\xBB\xBF" "a"}},
        {"a lone CR stays in its line", "a\rb\r\r\n", {"a\rb\r"}},
        {"a CR at the very end ends the line", "a\nb\r", {"a", "b"}},
        // Forms that only look like UTF-8 by their lead bytes are GB18030.
        {"overlong form", "\xC1\xA1", {"痢"}},
        {"surrogate forms", "\xED\xB4\xB4\xED\xB4\xB4", {"泶错创"}},
        {"lead byte past F4", "\xF5\xA1\xA1\xA1", {"酢\u3000"}},
    };
    for (const Case& c : cases) EXPECT_EQ(DecodeTextLines(c.bytes), c.lines) << c.what;
}

TEST(TextFile, ReadsAFileWholeOrSaysItCannot) {
    // A fresh directory under the system's temp path, removed once the test ends.
    const std::filesystem::path directory = std::filesystem::temp_directory_path() /
                                            ("tonwick-text-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    std::filesystem::create_directories(directory);
    const std::filesystem::path file = directory / "lines.txt";
    // Binary mode writes the CRLF bytes unchanged.
    std::ofstream(file, std::ios::binary) << "\xEF\xBB\xBF" "1\r\n\xB4\xF3\r\n";
    EXPECT_EQ(ReadTextLines(file), Lines({"1", "大"}));
    // A missing file gives no value, not an empty list, so it differs from an empty file.
    EXPECT_FALSE(ReadTextLines(directory / "missing.txt").has_value());
    std::filesystem::remove_all(directory);
}
