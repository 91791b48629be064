/*
 * Builds the Linux MIDI platform through three overloads, each filling in what the next one needs.
 * The application directory becomes soundfont candidates and the default audio drivers. Those
 * become the system device parts, and the parts, with the owner's post callback and a clock,
 * become a LinuxMidiPlatform.
 */
#include "LinuxMidiPlatformAssembly.h"

#include "LinuxMidiPlatform.h"
#include "SoundFontSearch.h"
#include "SynthAudioOutput.h"
#include "SystemDeviceParts.h"

std::unique_ptr<MidiPlatform> CreateLinuxMidiPlatform(const std::filesystem::path& applicationDirectory,
                                                       PostToOwner post) {
    return CreateLinuxMidiPlatform(SoundFontCandidates(applicationDirectory), SynthAudioOutput::DefaultDrivers(),
                                    std::move(post));
}

std::unique_ptr<MidiPlatform> CreateLinuxMidiPlatform(std::vector<std::filesystem::path> soundFontCandidates,
                                                       std::vector<std::string> audioDrivers, PostToOwner post) {
    return CreateLinuxMidiPlatform(CreateSystemDeviceParts(std::move(soundFontCandidates), std::move(audioDrivers)),
                                   std::move(post));
}

// `post` and `now` are moved through unchanged, so an empty `post` or clock reaches the platform
// empty.
std::unique_ptr<MidiPlatform> CreateLinuxMidiPlatform(std::unique_ptr<DevicePartMaker> parts, PostToOwner post,
                                                       std::function<std::chrono::steady_clock::time_point()> now) {
    return std::make_unique<LinuxMidiPlatform>(std::move(parts), std::move(post), std::move(now));
}
