#pragma once

#include <QStringList>

#include <optional>
#include <string_view>

// The language of the window's own texts. The captions were written in
// Simplified Chinese; English is a translation loaded at start-up. The data
// files (instrument names, key map, song) are shown as they are read.
enum class UiLanguage { Chinese, English };

// English when the user's most preferred interface language is English;
// Chinese for every other, the C and POSIX locales included.
UiLanguage LanguageFor(const QStringList& uiLanguages);

// The value of --lang: "zh" or "en".
std::optional<UiLanguage> LanguageNamed(std::string_view name);

// Makes the application's texts those of the language from now on. Call it
// before the window is built. Returns false when the English texts could not
// be loaded (the window then stays Chinese).
bool UseLanguage(UiLanguage language);
