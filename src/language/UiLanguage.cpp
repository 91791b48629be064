/*
 * Picks the window's language from the user's preferred interface languages or from a --lang
 * value, and installs the English translator from the resources when English is chosen.
 * UseLanguage keeps at most one translator in a function-local static, and removes and deletes it
 * before anything else, so a later call with Chinese leaves no translator installed.
 */
#include "UiLanguage.h"

#include <QCoreApplication>
#include <QTranslator>

UiLanguage LanguageFor(const QStringList& uiLanguages) {
    if (uiLanguages.isEmpty()) return UiLanguage::Chinese;
    const QString first = uiLanguages.first();
    // Only the first entry counts: "en", "EN-gb" or "en_US" give English, while "eng" or an
    // English entry further down the list give Chinese.
    const bool english = first.compare(QLatin1String("en"), Qt::CaseInsensitive) == 0 ||
                         first.startsWith(QLatin1String("en-"), Qt::CaseInsensitive) ||
                         first.startsWith(QLatin1String("en_"), Qt::CaseInsensitive);
    return english ? UiLanguage::English : UiLanguage::Chinese;
}

std::optional<UiLanguage> LanguageNamed(std::string_view name) {
    if (name == "zh") return UiLanguage::Chinese;
    if (name == "en") return UiLanguage::English;
    return std::nullopt;
}

bool UseLanguage(UiLanguage language) {
    // At most one translator, owned by the application; Chinese needs none.
    static QTranslator* english = nullptr;
    if (english) {
        QCoreApplication::removeTranslator(english);
        delete english;
        english = nullptr;
    }
    if (language == UiLanguage::Chinese) return true;
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QStringLiteral(":/i18n/tonwick_en.qm"))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    english = translator;
    return true;
}
