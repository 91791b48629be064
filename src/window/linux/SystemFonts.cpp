#include "SystemFonts.h"

#include <QFont>
#include <QStringList>

namespace system_fonts {

// 黑体 does not exist on Linux: a CJK sans-serif face stands in for it, for
// the title too (FittedFont narrows it when it runs wider).
void RegisterSubstitutes() {
    QFont::insertSubstitutions(QStringLiteral("黑体"),
                               {QStringLiteral("WenQuanYi Zen Hei"), QStringLiteral("Noto Sans CJK SC"),
                                QStringLiteral("Droid Sans Fallback")});
}

QString CaptionFamily() { return QStringLiteral("黑体"); }

QString TitleFamily() { return QStringLiteral("黑体"); }

} // namespace system_fonts
