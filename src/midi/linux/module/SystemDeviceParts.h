#pragma once

#include "DeviceParts.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// The system's parts: the first soundfont among `soundFontCandidates`, the
// audio drivers in `audioDrivers` order, ALSA and JACK ports.
std::unique_ptr<DevicePartMaker> CreateSystemDeviceParts(std::vector<std::filesystem::path> soundFontCandidates,
                                                         std::vector<std::string> audioDrivers);
