#include "WholeFile.h"

#include <cerrno>
#include <fstream>
#include <system_error>

std::optional<std::string> WriteWholeFile(const std::filesystem::path& path, std::string_view content) {
    std::filesystem::path temporary = path;
    temporary += ".part";
    {
        errno = 0;
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        if (!file) return std::generic_category().message(errno ? errno : EACCES);
        file.write(content.data(), static_cast<std::streamsize>(content.size()));
        file.flush();
        if (!file) {
            const int code = errno ? errno : EIO;
            file.close();
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            return std::generic_category().message(code);
        }
    }
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    if (error) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        return error.message();
    }
    return std::nullopt;
}
