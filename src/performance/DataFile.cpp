/*
 * Names a data file by its normalised absolute path, falling back to the path as given.
 */
#include "DataFile.h"

#include <system_error>

std::string DataFileName(const std::filesystem::path& file) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(file, error);
    return (error ? file : absolute.lexically_normal()).string();
}
