#include "DataFile.h"

#include <system_error>

std::string DataFileName(const std::filesystem::path& file) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(file, error);
    // Messages are UTF-8 everywhere; on Windows string() would give the ANSI
    // code page and lose any character outside it.
    const std::u8string name = (error ? file : absolute.lexically_normal()).u8string();
    return std::string(name.begin(), name.end());
}
