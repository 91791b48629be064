#pragma once

#include <filesystem>

// The GM soundfont the tests play through (Debian's timgm6mb-soundfont,
// installed by scripts/setup.sh).
inline const std::filesystem::path TestSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";
