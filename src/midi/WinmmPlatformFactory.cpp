/*
 * Always builds a winmm platform and ignores the application directory.
 */
#include "MidiPlatformFactory.h"
#include "WinmmMidiPlatform.h"

std::unique_ptr<MidiPlatform> CreateMidiPlatform(const std::filesystem::path&) {
    return std::make_unique<WinmmMidiPlatform>();
}
