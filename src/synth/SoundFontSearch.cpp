/*
 * Finds a usable soundfont among candidate paths, builds the user's text when none is found, and
 * checks a file's RIFF header before it goes to the synthesizer. Paths become UTF-8 bytes for
 * texts and for the library.
 */
#include "SoundFontSearch.h"
#include "Verbatim.h"

#include <fstream>
#include <string_view>
#include <system_error>

std::string Utf8Path(const std::filesystem::path& path) {
    const std::u8string utf8 = path.u8string();
    // Copies the char8_t units into plain char bytes unchanged.
    return std::string(utf8.begin(), utf8.end());
}

std::optional<std::filesystem::path> FindSoundFont(const std::vector<std::filesystem::path>& candidates) {
    for (const std::filesystem::path& candidate : candidates) {
        std::error_code error;
        if (!std::filesystem::is_regular_file(candidate, error)) continue;
        // A regular file that cannot be opened, for example for lack of permission, is skipped.
        if (std::ifstream(candidate, std::ios::binary).is_open()) return candidate;
    }
    return std::nullopt;
}

std::string MissingSoundFontText(const std::vector<std::filesystem::path>& candidates) {
    std::string text = "找不到 General MIDI 音色库（SoundFont），内置合成器无法发声。\n已查找：";
    // Each path is marked Verbatim so the window shows it byte for byte.
    for (const std::filesystem::path& candidate : candidates) text += "\n    " + Verbatim(Utf8Path(candidate));
    return text + "\n" + SoundFontAdvice();
}

bool IsSoundFont2File(const std::filesystem::path& path) {
    char header[12] = {};
    std::ifstream file(path, std::ios::binary);
    // A file shorter than 12 bytes is not a soundfont.
    if (!file.read(header, sizeof header)) return false;
    // Bytes 0–3 must be "RIFF", bytes 4–7 (the chunk size) are skipped, and bytes 8–11 must be the
    // form type "sfbk".
    return std::string_view(header, 4) == "RIFF" && std::string_view(header + 8, 4) == "sfbk";
}
