/*
 * Lists soundfont paths in order of preference, the one beside the program first, picks the first
 * candidate that is a regular file and opens for reading, and checks a file for the SoundFont 2
 * RIFF header.
 */
#include "SoundFontSearch.h"

#include <fstream>
#include <string_view>
#include <system_error>

std::vector<std::filesystem::path> SoundFontCandidates(const std::filesystem::path& applicationDirectory) {
    const std::filesystem::path system = "/usr/share/sounds/sf2";
    return {
        applicationDirectory / "default.sf2",
        system / "default-GM.sf2",
        system / "FluidR3_GM.sf2",
        system / "TimGM6mb.sf2",
    };
}

std::optional<std::filesystem::path> FindSoundFont(const std::vector<std::filesystem::path>& candidates) {
    for (const std::filesystem::path& candidate : candidates) {
        std::error_code error;
        // The error_code overload skips missing or inaccessible paths instead of throwing.
        if (!std::filesystem::is_regular_file(candidate, error)) continue;
        if (std::ifstream(candidate, std::ios::binary).is_open()) return candidate;
    }
    return std::nullopt;
}

bool IsSoundFont2File(const std::filesystem::path& path) {
    char header[12] = {};
    std::ifstream file(path, std::ios::binary);
    // Files shorter than 12 bytes fail the read and are rejected.
    if (!file.read(header, sizeof header)) return false;
    return std::string_view(header, 4) == "RIFF" && std::string_view(header + 8, 4) == "sfbk";
}
