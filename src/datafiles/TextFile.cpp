#include "TextFile.h"

#include "ChineseCodePage.h"

#include <QFile>
#include <QStringDecoder>

namespace {

// Qt's UTF-8 decoder skips a leading byte order mark by itself.
QString DecodeText(const QByteArray& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    return utf8.hasError() ? DecodeChineseCodePage(bytes) : text;
}

} // namespace

QStringList DecodeTextLines(const QByteArray& bytes) {
    QStringList lines = DecodeText(bytes).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.back().isEmpty()) lines.pop_back(); // the last line's own break
    for (QString& line : lines) {
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    }
    return lines;
}

std::optional<QStringList> ReadTextLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return DecodeTextLines(file.readAll());
}
