/*
 * Maps each byte to the code point of equal value, UTF-8 encoded.
 */
#include "ChineseCodePage.h"

#include "Utf8.h"

std::string Latin1ToUtf8(std::string_view bytes) {
    std::string text;
    for (const char c : bytes) AppendUtf8(text, static_cast<unsigned char>(c));
    return text;
}
