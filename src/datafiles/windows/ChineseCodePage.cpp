#include "ChineseCodePage.h"

#include <windows.h>

#include <limits>

namespace {

constexpr UINT Gb18030CodePage = 54936;
// GBK, GB18030's one- and two-byte part, for systems without GB18030
// (Wine 8 has no converter for 54936).
constexpr UINT GbkCodePage = 936;

} // namespace

// Bytes that are not GB18030 come out as U+FFFD, as with any other decoder.
std::string DecodeChineseCodePage(std::string_view bytes) {
    if (bytes.empty()) return {};
    if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return Latin1ToUtf8(bytes);
    static const UINT codePage = IsValidCodePage(Gb18030CodePage) ? Gb18030CodePage : GbkCodePage;
    const int byteCount = static_cast<int>(bytes.size());
    const int length = MultiByteToWideChar(codePage, 0, bytes.data(), byteCount, nullptr, 0);
    if (length <= 0) return Latin1ToUtf8(bytes);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(codePage, 0, bytes.data(), byteCount, wide.data(), length);
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
    if (size <= 0) return Latin1ToUtf8(bytes);
    std::string text(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, text.data(), size, nullptr, nullptr);
    return text;
}
