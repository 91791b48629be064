// The data files' text reader on any bytes: a leading BOM is skipped, then
// well-formed UTF-8 decodes to exactly its characters and anything else is
// read as GB18030 (Qt's decoder the oracle); lines break at LF with a CR
// before it dropped.

#include "FuzzCheck.h"
#include "TextFile.h"
#include "Utf8Oracle.h"

#include <QStringDecoder>
#include <QStringList>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Splits as the file's lines are meant: at each LF, one CR before it
// belonging to the break, a final break ending the last line.
QStringList ExpectedLines(const QString& text) {
    QStringList lines;
    QString line;
    for (const QChar c : text) {
        if (c == u'\n') {
            if (line.endsWith(u'\r')) line.chop(1);
            lines.append(line);
            line.clear();
        } else {
            line.append(c);
        }
    }
    if (!line.isEmpty()) lines.append(line.endsWith(u'\r') ? line.chopped(1) : line);
    return lines;
}

std::string Describe(const std::vector<std::string>& lines) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) text += (i ? "|" : "") + lines[i];
    return "[" + text + "] " + std::to_string(lines.size()) + " lines";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view view(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> lines = DecodeTextLines(view);

    if (view.starts_with("\xEF\xBB\xBF")) view.remove_prefix(3);
    const QByteArray bytes(view.data(), static_cast<qsizetype>(view.size()));

    QString text;
    if (const auto points = DecodeUtf8Strictly(view)) {
        // Built by hand: QString::fromUcs4 would itself drop a further BOM.
        for (const char32_t c : *points) {
            if (QChar::requiresSurrogates(c)) {
                text.append(QChar(QChar::highSurrogate(c)));
                text.append(QChar(QChar::lowSurrogate(c)));
            } else {
                text.append(QChar(static_cast<char16_t>(c)));
            }
        }
    } else {
        QStringDecoder gb18030("GB18030");
        FUZZ_CHECK(gb18030.isValid(), "no GB18030 decoder");
        text = gb18030.decode(bytes);
    }
    // Compared as UTF-8: QString::fromUtf8 would drop a BOM starting a line.
    std::vector<std::string> expected;
    for (const QString& line : ExpectedLines(text)) expected.push_back(line.toStdString());
    FUZZ_CHECK(lines == expected, "decoded " + Describe(lines) + ", expected " + Describe(expected));
    return 0;
}
