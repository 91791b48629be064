#include "SystemMidiModule.h"

#include "LibraryLog.h"
#include "SystemMidiPlatform.h"

extern "C" __attribute__((visibility("default"))) MidiPlatform*
TonwickCreateSystemMidiPlatform(const std::filesystem::path& applicationDirectory, PostToOwner post) {
    library_log::Install();
    return CreateSystemMidiPlatform(applicationDirectory, std::move(post)).release();
}

// The entry's type is checked here, where it is defined.
[[maybe_unused]] static constexpr CreateSystemMidiPlatformEntry CheckedEntry = &TonwickCreateSystemMidiPlatform;
