#include "ChineseCodePage.h"

#include <iconv.h>

#include <cerrno>

namespace {

// U+FFFD in UTF-8.
void AppendReplacement(std::string& text) { text += "\xEF\xBF\xBD"; }

} // namespace

// glibc's iconv knows GB18030 by name. A byte that starts no GB18030
// character becomes one U+FFFD and decoding goes on at the next byte, so a
// line break after a stray lead byte stays a line break.
std::string DecodeChineseCodePage(std::string_view bytes) {
    iconv_t converter = iconv_open("UTF-8", "GB18030");
    if (converter == reinterpret_cast<iconv_t>(-1)) return Latin1ToUtf8(bytes);
    std::string text;
    char buffer[4096];
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    while (inLeft > 0) {
        char* out = buffer;
        std::size_t outLeft = sizeof buffer;
        const std::size_t done = iconv(converter, &in, &inLeft, &out, &outLeft);
        text.append(buffer, static_cast<std::size_t>(out - buffer));
        if (done != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
        // EILSEQ (not GB18030) or EINVAL (cut off at the end).
        AppendReplacement(text);
        ++in;
        --inLeft;
    }
    iconv_close(converter);
    return text;
}
