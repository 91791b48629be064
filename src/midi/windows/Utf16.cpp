/*
 * Converts UTF-16 text to UTF-8 with two WideCharToMultiByte calls: the first measures the result,
 * the second fills it.
 */
#include "Utf16.h"

#include <windows.h>

std::string Utf8FromUtf16(std::wstring_view text) {
    // Cuts at the first NUL, so a fixed buffer's zero padding is dropped.
    text = text.substr(0, text.find(L'\0'));
    if (text.empty()) return {};
    const int wideLength = static_cast<int>(text.size());
    const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), wideLength, nullptr, 0, nullptr, nullptr);
    if (length <= 0) return {};
    std::string utf8(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), wideLength, utf8.data(), length, nullptr, nullptr);
    return utf8;
}
