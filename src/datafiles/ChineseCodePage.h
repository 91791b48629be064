#pragma once

#include <QByteArray>
#include <QString>

// Decodes bytes in the Chinese code page GB18030 (which contains GBK and
// GB2312), the one older Chinese data files are saved in. The decoder is the
// system's own, chosen at build time: Qt's Windows builds have no ICU, so
// there it is Windows' code page 54936.
QString DecodeChineseCodePage(const QByteArray& bytes);
