#include "KeyboardPlay.h"

#include "DataFile.h"

#include <fstream>
#include <iterator>
#include <string_view>
#include <system_error>

const std::array<std::string, 2> LayoutTexts{
    "   E ~ 1 2 3 4 5 6 7 8 9 0 - + \\ B E",
    "   E ~ 1 2 3 4 5 6 7 8 9 0 - + B E",
};

const std::array<std::string, 6> RangeTexts{
    "             低音都1～高音咪3",
    "             低音锐2～高音发4",
    "             低音咪3～高音搜5",
    "             低音发4～高音啦6",
    "             低音搜5～高音西7",
    "             低音啦6～特高都1",
};

std::optional<int> SlotForChar(int code) {
    if (code == '`') return 1;
    if (code >= '1' && code <= '9') return code - '1' + 2;
    if (code == '0') return 11;
    if (code == '-') return 12;
    if (code == '=') return 13;
    if (code == '\\') return 14;
    if (code == 8) return 15;   // Backspace
    if (code == 13) return 16;  // Enter
    if (code == '*') return 16;
    if (code == 27) return 0;   // Esc
    return std::nullopt;
}

std::int16_t TypedKey(const KeyMap& keyMap, int code, int layout, int range) {
    std::optional<int> slot = SlotForChar(code);

    // The second layout has no backslash key: Backspace and Enter move down
    // one slot to close the gap.
    if (layout == 1) {
        if (slot == 14) slot.reset();
        if (slot == 15) slot = 14;
        if (slot == 16) slot = 15;
    }

    std::int16_t key = 0;
    if (slot) {
        const int entry = *slot + range;
        if (entry >= 0 && entry < KeyMapSize) key = keyMap[static_cast<std::size_t>(entry)];
    }
    return key;
}

void HandleTypedChar(SharedPerformance& performance, const KeyMap& keyMap, int code, int layout, int range) {
    performance.StrikeTypedKey(TypedKey(keyMap, code, layout, range));
}

namespace {

// The file holds entries 0 to 20, and entry 21 when present; the map's last
// entries are never filled from it.
constexpr int RequiredValues = 21;
constexpr int MostValues = 22;
constexpr std::int16_t HighestKey = KeyCount - 1;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsLineBreak(char c) { return c == '\n' || c == '\r'; }
bool EndsField(char c) { return c == ',' || IsBlank(c) || IsLineBreak(c); }

// Splits the text into fields: a field starts at the first character that is
// neither blank nor a line break and runs to the next comma, blank or line
// end; blanks and one comma after it separate it from the next. Two commas in
// a row therefore enclose an empty field. At most `limit` fields are taken.
std::vector<std::string_view> SplitFields(std::string_view text, int limit) {
    std::vector<std::string_view> fields;
    std::size_t i = 0;
    while (static_cast<int>(fields.size()) < limit) {
        while (i < text.size() && (IsBlank(text[i]) || IsLineBreak(text[i]))) ++i;
        if (i == text.size()) break;
        const std::size_t start = i;
        while (i < text.size() && !EndsField(text[i])) ++i;
        fields.push_back(text.substr(start, i - start));
        while (i < text.size() && IsBlank(text[i])) ++i;
        if (i < text.size() && text[i] == ',') ++i;
    }
    return fields;
}

enum class FieldValue { Key, NotInteger, OutOfRange };

FieldValue ReadKey(std::string_view field, std::int16_t& key) {
    std::size_t i = 0;
    bool negative = false;
    if (i < field.size() && (field[i] == '+' || field[i] == '-')) negative = field[i++] == '-';
    if (i == field.size()) return FieldValue::NotInteger;
    long magnitude = 0;
    for (; i < field.size(); ++i) {
        if (field[i] < '0' || field[i] > '9') return FieldValue::NotInteger;
        // Anything past the highest key is out of range; stop growing there.
        if (magnitude <= HighestKey) magnitude = magnitude * 10 + (field[i] - '0');
    }
    if (magnitude > HighestKey || (negative && magnitude != 0)) return FieldValue::OutOfRange;
    key = static_cast<std::int16_t>(magnitude);
    return FieldValue::Key;
}

// Well-formed UTF-8 as Unicode defines it: no overlong forms, no surrogates
// (U+D800..U+DFFF), nothing above U+10FFFF. The lead byte fixes the length
// and the allowed range of the second byte; later bytes are 80..BF.
bool IsValidUtf8(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char lead = byte(i);
        std::size_t length = 0;
        unsigned char secondLow = 0x80, secondHigh = 0xBF;
        if (lead < 0x80) {
            length = 1;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0) secondLow = 0xA0;  // overlong below U+0800
            if (lead == 0xED) secondHigh = 0x9F; // surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0) secondLow = 0x90;  // overlong below U+10000
            if (lead == 0xF4) secondHigh = 0x8F; // above U+10FFFF
        } else {
            return false; // continuation byte, C0/C1 (always overlong) or F5..FF
        }
        if (length > text.size() - i) return false;
        if (length > 1 && (byte(i + 1) < secondLow || byte(i + 1) > secondHigh)) return false;
        for (std::size_t k = 2; k < length; ++k) {
            if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return false;
        }
        i += length;
    }
    return true;
}

// A field is quoted in a message, which is UTF-8. A file saved in the Chinese
// code page would make its bytes unreadable there, so they show as "?". A
// long field is cut at a character boundary so the message stays readable.
std::string Quoted(std::string_view raw) {
    std::string field(raw);
    if (!IsValidUtf8(field)) {
        for (char& c : field) {
            if (static_cast<unsigned char>(c) >= 0x80) c = '?';
        }
    }
    constexpr std::size_t Longest = 24;
    if (field.size() <= Longest) return "“" + field + "”";
    std::size_t cut = Longest;
    while (cut > 0 && (static_cast<unsigned char>(field[cut]) & 0xC0) == 0x80) --cut;
    return "“" + field.substr(0, cut) + "…”";
}

} // namespace

std::vector<std::string> LoadKeyMap(KeyMap& keyMap, const std::filesystem::path& applicationDirectory) {
    keyMap.fill(0);
    const std::filesystem::path file = applicationDirectory / "tdhao.txt";
    const std::string name = DataFileName(file);

    std::error_code error;
    if (!std::filesystem::exists(file, error)) return {"找不到键位文件 " + name};
    if (std::filesystem::is_directory(file, error)) return {"无法读取键位文件 " + name};
    std::ifstream in(file, std::ios::binary);
    if (!in) return {"无法读取键位文件 " + name};
    const std::string content{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) return {"无法读取键位文件 " + name};

    std::string_view text = content;
    if (text.starts_with(Utf8Bom)) text.remove_prefix(Utf8Bom.size());

    std::vector<std::string> problems;
    const std::vector<std::string_view> fields = SplitFields(text, MostValues);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const std::string position = "第 " + std::to_string(i + 1) + " 项";
        std::int16_t key = 0;
        switch (ReadKey(fields[i], key)) {
        case FieldValue::Key:
            keyMap[i] = key;
            break;
        case FieldValue::NotInteger:
            problems.push_back("键位文件 " + name + " " + position +
                               (fields[i].empty() ? std::string("为空，") : Quoted(fields[i])) +
                               "不是整数，该键不发音");
            break;
        case FieldValue::OutOfRange:
            problems.push_back("键位文件 " + name + " " + position + Quoted(fields[i]) +
                               "超出 0～64 的范围，该键不发音");
            break;
        }
    }
    if (static_cast<int>(fields.size()) < RequiredValues)
        problems.push_back("键位文件 " + name + " 只有 " + std::to_string(fields.size()) +
                           " 个数值，至少需要 " + std::to_string(RequiredValues) + " 个");
    return problems;
}
