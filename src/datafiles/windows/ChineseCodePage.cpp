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
QString DecodeChineseCodePage(const QByteArray& bytes) {
    if (bytes.isEmpty()) return {};
    if (bytes.size() > std::numeric_limits<int>::max()) return QString::fromLatin1(bytes);
    static const UINT codePage = IsValidCodePage(Gb18030CodePage) ? Gb18030CodePage : GbkCodePage;
    const int byteCount = static_cast<int>(bytes.size());
    const int length = MultiByteToWideChar(codePage, 0, bytes.constData(), byteCount, nullptr, 0);
    if (length <= 0) return QString::fromLatin1(bytes);
    QString text(length, Qt::Uninitialized);
    MultiByteToWideChar(codePage, 0, bytes.constData(), byteCount, reinterpret_cast<wchar_t*>(text.data()), length);
    return text;
}
