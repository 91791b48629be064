#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The one way the data files' text is read: a leading UTF-8 byte order mark
// is skipped; the bytes are UTF-8 when they are valid UTF-8, otherwise
// GB18030, the Chinese code page such files are often saved in; lines end
// with LF or CRLF.

// A file's bytes, read whole. Nothing when the file cannot be read.
std::optional<std::string> ReadDataFileBytes(const std::filesystem::path& file);

// The bytes without a leading byte order mark.
std::string_view WithoutByteOrderMark(std::string_view bytes);

// The text in UTF-8, decoded as above.
std::string DecodeText(std::string_view bytes);

// The lines of a text without their line breaks (LF, one CR before it
// belonging to the break; a CR ending the text counts as one too). A final
// line break ends the last line rather than starting an empty one; a lone CR
// inside a line stays in it.
std::vector<std::string> SplitLines(std::string_view text);

// The lines of bytes decoded as above.
std::vector<std::string> DecodeTextLines(std::string_view bytes);

// The lines of a text file, decoded as above. Nothing when the file cannot
// be read.
std::optional<std::vector<std::string>> ReadTextLines(const std::filesystem::path& file);
