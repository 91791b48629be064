#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// A UTF-8 byte order mark, which editors may put at the start of a data file.
constexpr std::string_view Utf8Bom = "\xEF\xBB\xBF";

// A data file's path as problems name it: absolute and normalised.
std::string DataFileName(const std::filesystem::path& file);
