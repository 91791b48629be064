#pragma once

#include "BuiltInSynthesizer.h"

#include <filesystem>
#include <memory>
#include <vector>

// The FluidSynth engine with the first soundfont of `soundFontCandidates`,
// played through WASAPI. The engine, once loaded, stays for the platform's
// life; the audio output reopens after it was lost.
std::unique_ptr<BuiltInSynthesizer> CreateSystemSynthesizer(std::vector<std::filesystem::path> soundFontCandidates);
