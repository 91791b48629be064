#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// The lines of a text, without their line breaks (LF or CRLF). The bytes are
// read as UTF-8 when they are valid UTF-8 (a leading BOM skipped), otherwise
// as GB18030, which covers the Chinese code page such files are often saved
// in. A final line break ends the last line rather than starting an empty one.
QStringList DecodeTextLines(const QByteArray& bytes);

// The lines of a text file, decoded as above. Nothing when the file cannot
// be read.
std::optional<QStringList> ReadTextLines(const QString& path);
