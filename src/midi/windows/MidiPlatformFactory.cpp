#include "MidiPlatformFactory.h"
#include "SoundFontSearch.h"
#include "SystemSynthesizer.h"
#include "WindowsMidiPlatform.h"
#include "WinmmMidiPlatform.h"

// Nothing to set up before threads start: winmm and WASAPI read no environment.
void PrepareMidiPlatform() {}

std::unique_ptr<MidiPlatform> CreateMidiPlatform(const std::filesystem::path& applicationDirectory, PostToOwner post) {
    return std::make_unique<WindowsMidiPlatform>(CreateSystemSynthesizer(SoundFontCandidates(applicationDirectory)),
                                                 std::make_unique<WinmmMidiPlatform>(), std::move(post));
}
