#include "TextFile.h"

#include <QTemporaryDir>
#include <QFile>

#include <gtest/gtest.h>

TEST(TextFile, ReadsUtf8OrChineseCodePageWithEitherLineEnd) {
    struct Case {
        const char* what;
        QByteArray bytes;
        QStringList lines;
    };
    const std::vector<Case> cases = {
        {"UTF-8 with BOM and CRLF", "\xEF\xBB\xBF大钢琴\r\n 小号 \r\n", {"大钢琴", " 小号 "}},
        {"GB18030", "\xB4\xF3\xB8\xD6\xC7\xD9\n\xD0\xA1\xBA\xC5", {"大钢琴", "小号"}},
        {"empty lines kept", "a\n\nb\n", {"a", "", "b"}},
        {"empty file", "", {}},
        {"only the leading BOM is skipped", "\xEF\xBB\xBF\xEF\xBB\xBF" "a", {QStringLiteral("\uFEFFa")}},
        {"a lone CR stays in its line", "a\rb\r\r\n", {"a\rb\r"}},
        // Forms that only look like UTF-8 by their lead bytes are GB18030.
        {"overlong form", "\xC1\xA1", {"痢"}},
        {"surrogate forms", "\xED\xB4\xB4\xED\xB4\xB4", {"泶错创"}},
        {"lead byte past F4", "\xF5\xA1\xA1\xA1", {"酢\u3000"}},
    };
    QTemporaryDir directory;
    for (const Case& c : cases) {
        const QString path = directory.filePath("lines.txt");
        QFile::remove(path);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.bytes);
        file.close();
        const std::optional<QStringList> lines = ReadTextLines(path);
        ASSERT_TRUE(lines.has_value()) << c.what;
        EXPECT_EQ(*lines, c.lines) << c.what;
    }
    EXPECT_FALSE(ReadTextLines(directory.filePath("missing.txt")).has_value());
}
