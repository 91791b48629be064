#include "LinuxMidiModule.h"

#include "LibraryLog.h"
#include "LinuxMidiPlatformAssembly.h"

extern "C" __attribute__((visibility("default"))) MidiPlatform*
TonwickCreateLinuxMidiPlatform(const std::filesystem::path& applicationDirectory, PostToOwner post) {
    library_log::Install();
    return CreateLinuxMidiPlatform(applicationDirectory, std::move(post)).release();
}

// The entry's type is checked here, where it is defined.
[[maybe_unused]] static constexpr CreateLinuxMidiPlatformEntry CheckedEntry = &TonwickCreateLinuxMidiPlatform;
