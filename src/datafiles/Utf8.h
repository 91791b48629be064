#pragma once

#include <string>
#include <string_view>

// Well-formed UTF-8 as Unicode defines it: no overlong forms, no surrogates,
// nothing above U+10FFFF.
bool IsValidUtf8(std::string_view text);

// Appends the UTF-8 form of `point` (a Unicode scalar value) to `text`.
void AppendUtf8(std::string& text, char32_t point);
