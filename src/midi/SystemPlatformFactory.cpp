/*
 * Preparing installs the library log handlers, and creating the platform passes both arguments on
 * to CreateSystemMidiPlatform.
 */
#include "LibraryLog.h"
#include "MidiPlatformFactory.h"
#include "SystemMidiPlatform.h"

void PrepareMidiPlatform() {
    library_log::Install();
}

std::unique_ptr<MidiPlatform> CreateMidiPlatform(const std::filesystem::path& applicationDirectory, PostToOwner post) {
    return CreateSystemMidiPlatform(applicationDirectory, std::move(post));
}
