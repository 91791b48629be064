#include "MidiPlatformFactory.h"
#include "WinmmMidiPlatform.h"

// winmm prints nothing to capture and opens devices at once.
void PrepareMidiPlatform() {}

std::unique_ptr<MidiPlatform> CreateMidiPlatform(const std::filesystem::path&, PostToOwner) {
    return std::make_unique<WinmmMidiPlatform>();
}
