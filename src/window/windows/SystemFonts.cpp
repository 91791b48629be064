#include "SystemFonts.h"

#include <QFont>
#include <QStringList>

namespace system_fonts {

// 黑体 is SimHei, which a Windows without the Chinese supplemental fonts may
// lack; Microsoft YaHei comes with every Windows since Vista, SimSun with the
// older ones. SimSun's Latin letters have SimHei's width, so the title falls
// back to it rather than to a wider proportional face.
void RegisterSubstitutes() {
    QFont::insertSubstitutions(QStringLiteral("黑体"), {QStringLiteral("SimHei"), QStringLiteral("Microsoft YaHei"),
                                                        QStringLiteral("SimSun")});
    QFont::insertSubstitutions(QStringLiteral("SimHei"), {QStringLiteral("SimSun"), QStringLiteral("NSimSun")});
}

QString CaptionFamily() { return QStringLiteral("黑体"); }

QString TitleFamily() { return QStringLiteral("SimHei"); }

} // namespace system_fonts
