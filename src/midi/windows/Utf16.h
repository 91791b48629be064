#pragma once

#include <string>
#include <string_view>

// UTF-16 text from Windows as UTF-8, up to its first NUL. A lone surrogate
// becomes U+FFFD; everything else survives unchanged.
std::string Utf8FromUtf16(std::wstring_view text);
