#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The lines of a text file, without their line breaks (LF or CRLF). The file
// is read as UTF-8 when it is valid UTF-8 (a leading BOM skipped), otherwise
// as GB18030, which covers the Chinese code page such files are often saved
// in. Nothing when the file cannot be read.
std::optional<QStringList> ReadTextLines(const QString& path);
