#include "SoundFontSearch.h"

// After the program's own: Debian's chosen GM soundfont (sf2, then sf3) and
// the two sf2 GM soundfonts Debian ships.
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

std::string SoundFontAdvice() {
    return "请安装 Debian 软件包 timgm6mb-soundfont 或 fluid-soundfont-gm"
           "（apt install timgm6mb-soundfont），或把一个 GM 音色库命名为 default.sf2 放在程序旁边。";
}
