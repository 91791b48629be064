#include "ChineseCodePage.h"

#include <windows.h>

#include <limits>

namespace {

constexpr UINT Gb18030CodePage = 54936;

} // namespace

// Bytes that are not GB18030 come out as U+FFFD, as with any other decoder.
QString DecodeChineseCodePage(const QByteArray& bytes) {
    if (bytes.isEmpty()) return {};
    if (bytes.size() > std::numeric_limits<int>::max()) return QString::fromLatin1(bytes);
    const int byteCount = static_cast<int>(bytes.size());
    const int length = MultiByteToWideChar(Gb18030CodePage, 0, bytes.constData(), byteCount, nullptr, 0);
    if (length <= 0) return QString::fromLatin1(bytes);
    QString text(length, Qt::Uninitialized);
    MultiByteToWideChar(Gb18030CodePage, 0, bytes.constData(), byteCount, reinterpret_cast<wchar_t*>(text.data()),
                        length);
    return text;
}
