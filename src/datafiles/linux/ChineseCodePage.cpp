#include "ChineseCodePage.h"

#include <QByteArrayView>
#include <QStringDecoder>

// Qt on Linux links ICU, which knows GB18030 by name. (glibc's iconv maps
// the valid characters alike but marks malformed bytes differently.)
std::string DecodeChineseCodePage(std::string_view bytes) {
    QStringDecoder gb18030("GB18030");
    if (!gb18030.isValid()) return Latin1ToUtf8(bytes);
    const QString text = gb18030.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    return text.toStdString();
}
