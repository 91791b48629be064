#pragma once

#include <string>
#include <string_view>

// Decodes bytes in the Chinese code page GB18030 (which contains GBK and
// GB2312), the one older Chinese data files are saved in, into UTF-8. Bytes
// that are not GB18030 come out as U+FFFD. The decoder is the system's own:
// ICU through Qt Core on Linux, code page 54936 on Windows.
std::string DecodeChineseCodePage(std::string_view bytes);

// Bytes as Latin-1, in UTF-8: what is shown when no decoder is at hand.
std::string Latin1ToUtf8(std::string_view bytes);
