#pragma once

#include <string>
#include <string_view>

// A name, a path, a number the user typed or a system's own text, put into a
// report that is otherwise the program's own phrases. The window translates
// the phrases (src/language/ReportedText.h) and shows what is marked byte for
// byte. The marks are Unicode's first-strong isolate and its pop (U+2068,
// U+2069), invisible, which also keep a name written right to left from
// turning the sentence around; the window takes them out.
inline constexpr std::string_view VerbatimStart = "\xE2\x81\xA8";
inline constexpr std::string_view VerbatimEnd = "\xE2\x81\xA9";

inline std::string Verbatim(std::string_view text) {
    std::string marked;
    marked.reserve(text.size() + VerbatimStart.size() + VerbatimEnd.size());
    marked.append(VerbatimStart).append(text).append(VerbatimEnd);
    return marked;
}
