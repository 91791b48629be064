/*
 * Turns a data file's bytes into UTF-8 lines. ReadTextLines reads the file whole, DecodeText drops
 * a leading byte order mark and keeps valid UTF-8 as it is, passing anything else to the GB18030
 * decoder, and SplitLines cuts the text at each LF.
 */
#include "TextFile.h"

#include "ChineseCodePage.h"
#include "DataFile.h"
#include "Utf8.h"

#include <fstream>
#include <iterator>

std::optional<std::string> ReadDataFileBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) return std::nullopt;
    return bytes;
}

std::string_view WithoutByteOrderMark(std::string_view bytes) {
    if (bytes.starts_with(Utf8Bom)) bytes.remove_prefix(Utf8Bom.size());
    return bytes;
}

std::string DecodeText(std::string_view bytes) {
    // A byte order mark goes whatever follows it: in GB18030 its bytes would
    // only be stray characters before the first number or name.
    bytes = WithoutByteOrderMark(bytes);
    if (IsValidUtf8(bytes)) return std::string(bytes);
    return DecodeChineseCodePage(bytes);
}

std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A CR ending the text with no LF after it is dropped here too, because the last line also
        // passes this check.
        if (line.ends_with('\r')) line.remove_suffix(1);
        lines.emplace_back(line);
        // With no LF left, the line just added was the last. A text ending in LF leaves an empty
        // view instead, so no empty line is added.
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

std::vector<std::string> DecodeTextLines(std::string_view bytes) {
    return SplitLines(DecodeText(bytes));
}

std::optional<std::vector<std::string>> ReadTextLines(const std::filesystem::path& file) {
    std::optional<std::string> bytes = ReadDataFileBytes(file);
    if (!bytes) return std::nullopt;
    return DecodeTextLines(*bytes);
}
