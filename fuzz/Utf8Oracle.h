#pragma once

#include <optional>
#include <string>
#include <string_view>

// Decodes UTF-8 into code points, judged by value rather than by byte
// ranges: the longest form is read from the lead byte's high bits, then the
// value must need that many bytes, not be a surrogate and not pass U+10FFFF.
// Kept apart from the program's own checks so the two can disagree.
inline std::optional<std::u32string> DecodeUtf8Strictly(std::string_view text) {
    std::u32string points;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        int length = 0;
        while (length < 8 && (lead & (0x80u >> length))) ++length;
        if (length == 0) {
            points.push_back(lead);
            ++i;
            continue;
        }
        if (length == 1 || length > 4 || text.size() - i < static_cast<std::size_t>(length)) return std::nullopt;
        char32_t value = lead & (0x7Fu >> length);
        for (int k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            if ((next & 0xC0) != 0x80) return std::nullopt;
            value = (value << 6) | (next & 0x3F);
        }
        const char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (value < smallest[length] || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF) return std::nullopt;
        points.push_back(value);
        i += static_cast<std::size_t>(length);
    }
    return points;
}
