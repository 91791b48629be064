/*
 * Finds a General MIDI soundfont for the built-in synthesizer: candidate paths are listed in order
 * of preference, the first that is a regular file and opens for reading is chosen, and when none
 * qualifies the message names each path searched.
 */
#include "SoundFontSearch.h"

#include <fstream>
#include <string_view>
#include <system_error>

std::vector<std::filesystem::path> SoundFontCandidates(const std::filesystem::path& applicationDirectory) {
    const std::filesystem::path sf2 = "/usr/share/sounds/sf2";
    return {
        applicationDirectory / "default.sf2",
        sf2 / "default-GM.sf2",
        // FluidSynth's package is satisfied by an sf3 GM soundfont alone.
        "/usr/share/sounds/sf3/default-GM.sf3",
        sf2 / "FluidR3_GM.sf2",
        sf2 / "TimGM6mb.sf2",
    };
}

std::optional<std::filesystem::path> FindSoundFont(const std::vector<std::filesystem::path>& candidates) {
    for (const std::filesystem::path& candidate : candidates) {
        std::error_code error;
        // The error_code overload makes a failed status check count as absent instead of throwing.
        if (!std::filesystem::is_regular_file(candidate, error)) continue;
        if (std::ifstream(candidate, std::ios::binary).is_open()) return candidate;
    }
    return std::nullopt;
}

std::string MissingSoundFontText(const std::vector<std::filesystem::path>& candidates) {
    std::string text = "找不到 General MIDI 音色库（SoundFont），内置合成器无法发声。\n已查找：";
    for (const std::filesystem::path& candidate : candidates) text += "\n    " + candidate.string();
    return text + "\n请安装 Debian 软件包 timgm6mb-soundfont 或 fluid-soundfont-gm"
                  "（apt install timgm6mb-soundfont），或把一个 GM 音色库命名为 default.sf2 放在程序旁边。";
}

bool IsSoundFont2File(const std::filesystem::path& path) {
    char header[12] = {};
    std::ifstream file(path, std::ios::binary);
    if (!file.read(header, sizeof header)) return false;
    // SoundFont 2 is a RIFF file with form type sfbk at bytes 8 to 11; a file under 12 bytes fails
    // the read above and returns false.
    return std::string_view(header, 4) == "RIFF" && std::string_view(header + 8, 4) == "sfbk";
}
