#include "ChineseCodePage.h"

#include <QStringDecoder>

// Qt on Linux links ICU, which knows GB18030 by name.
QString DecodeChineseCodePage(const QByteArray& bytes) {
    QStringDecoder gb18030("GB18030");
    return gb18030.isValid() ? QString(gb18030.decode(bytes)) : QString::fromLatin1(bytes);
}
