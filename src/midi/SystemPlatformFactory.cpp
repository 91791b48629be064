#include "MidiPlatformFactory.h"
#include "SystemMidiPlatform.h"

std::unique_ptr<MidiPlatform> CreateMidiPlatform(const std::filesystem::path& applicationDirectory) {
    return CreateSystemMidiPlatform(applicationDirectory);
}
