#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

// The readers under test take a directory and a fixed file name, so each
// input is written to a file in a directory of this process's own, which is
// removed when the process ends normally.
class ScratchDirectory {
public:
    static const std::filesystem::path& Path() {
        static ScratchDirectory directory;
        return directory.path;
    }

    static void Write(const char* name, const std::uint8_t* data, std::size_t size) {
        std::ofstream out(Path() / name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }

private:
    ScratchDirectory() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tonwick-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        path = pattern;
    }
    ~ScratchDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }

    std::filesystem::path path;
};
