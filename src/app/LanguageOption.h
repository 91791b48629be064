#pragma once

#include "UiLanguage.h"

#include <optional>

// --lang zh|en (or --lang=en) chooses the window's language for one run.
struct LanguageOption {
    bool valid = true;                  // false: --lang without zh or en
    std::optional<UiLanguage> language; // none: the desktop's choice
};

LanguageOption ReadLanguageOption(int argc, char* argv[]);
