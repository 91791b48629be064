/*
 * Checks that bytes are well-formed UTF-8 one sequence at a time, and encodes single code points
 * as UTF-8; the two functions do not use each other.
 */
#include "Utf8.h"

// The lead byte fixes the length and the allowed range of the second byte;
// later bytes are 80..BF.
bool IsValidUtf8(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char lead = byte(i);
        std::size_t length = 0;
        // These are the defaults for every lead byte; only E0, ED, F0 and F4 narrow them.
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
        // Written as a subtraction so that i + length cannot overflow; a sequence cut off by the
        // end of the text fails here.
        if (length > text.size() - i) return false;
        // For example, E0 9F fails because 9F is below A0, since E0 80..9F would spell code points
        // under U+0800.
        if (length > 1 && (byte(i + 1) < secondLow || byte(i + 1) > secondHigh)) return false;
        for (std::size_t k = 2; k < length; ++k) {
            if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return false;
        }
        i += length;
    }
    return true;
}

void AppendUtf8(std::string& text, char32_t point) {
    const auto put = [&](unsigned value) { text.push_back(static_cast<char>(value)); };
    if (point < 0x80) {
        put(point);
    } else if (point < 0x800) {
        // For example, U+00E9: 0xE9 >> 6 = 3 gives C3, and 0xE9 & 0x3F = 0x29 gives A9.
        put(0xC0 | (point >> 6));
        put(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
        put(0xE0 | (point >> 12));
        put(0x80 | ((point >> 6) & 0x3F));
        put(0x80 | (point & 0x3F));
    } else {
        // For a scalar value of at most U+10FFFF, point >> 18 is at most 4, so the lead stays
        // within F0..F4.
        put(0xF0 | (point >> 18));
        put(0x80 | ((point >> 12) & 0x3F));
        put(0x80 | ((point >> 6) & 0x3F));
        put(0x80 | (point & 0x3F));
    }
}
