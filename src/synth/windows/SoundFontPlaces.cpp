#include "SoundFontSearch.h"

// The program ships TimGM6mb beside itself; a default.sf2 put there goes first.
std::vector<std::filesystem::path> SoundFontCandidates(const std::filesystem::path& applicationDirectory) {
    return {applicationDirectory / "default.sf2", applicationDirectory / "TimGM6mb.sf2"};
}

std::string SoundFontAdvice() {
    return "请重新安装本程序（它带有 TimGM6mb.sf2），或把一个 GM 音色库命名为 default.sf2 放在程序旁边。";
}
