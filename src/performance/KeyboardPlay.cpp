#include "KeyboardPlay.h"
#include "Verbatim.h"

#include "DataFile.h"
#include "TextFile.h"
#include "Utf8.h"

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
    if (field.size() <= Longest) return "“" + Verbatim(field) + "”";
    std::size_t cut = Longest;
    while (cut > 0 && (static_cast<unsigned char>(field[cut]) & 0xC0) == 0x80) --cut;
    return "“" + Verbatim(field.substr(0, cut)) + "…”";
}

} // namespace

std::vector<std::string> LoadKeyMap(KeyMap& keyMap, const std::filesystem::path& applicationDirectory) {
    keyMap.fill(0);
    const std::filesystem::path file = applicationDirectory / "tdhao.txt";
    const std::string name = Verbatim(DataFileName(file));

    std::error_code error;
    if (!std::filesystem::exists(file, error)) return {"找不到键位文件 " + name};
    if (std::filesystem::is_directory(file, error)) return {"无法读取键位文件 " + name};
    const std::optional<std::string> content = ReadDataFileBytes(file);
    if (!content) return {"无法读取键位文件 " + name};

    // The fields are numbers, split on bytes that are never part of a
    // character in UTF-8 or GB18030; only a message quotes a field.
    const std::string_view text = WithoutByteOrderMark(*content);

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
