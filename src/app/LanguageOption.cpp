/*
 * Scans every argument for --lang, spaced or with '='. A later valid choice overrides an earlier
 * one, and the first unknown value ends the scan with valid false.
 */
#include "LanguageOption.h"

#include <string_view>

LanguageOption ReadLanguageOption(int argc, char* argv[]) {
    LanguageOption option;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        std::string_view value;
        if (argument == "--lang") {
            // The ++i skips the value so it isn't scanned again. A trailing --lang still hands
            // LanguageNamed an empty view.
            value = i + 1 < argc ? std::string_view(argv[++i]) : std::string_view();
        } else if (argument.starts_with("--lang=")) {
            value = argument.substr(7);
        } else {
            continue;
        }
        option.language = LanguageNamed(value);
        option.valid = option.language.has_value();
        if (!option.valid) return option;
    }
    return option;
}
