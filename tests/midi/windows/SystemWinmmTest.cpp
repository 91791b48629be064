// A smoke test of the real winmm of a Windows machine (not Wine's): the
// mapper is there with a name, and a failure code has the system's text.
#include "WinmmMidiPlatform.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(SystemWinmm, TheMapperHasANameAndAnErrorCodeHasTheSystemsText) {
    WinmmMidiPlatform platform;
    std::string name;
    ASSERT_EQ(platform.DeviceName(MidiMapperId, name), midi_result::NoError);
    EXPECT_FALSE(name.empty());

    const std::string text = platform.ErrorText(midi_result::InvalidHandle);
    EXPECT_FALSE(text.empty());
    EXPECT_NE(text, WinmmMidiPlatform::FallbackErrorText(midi_result::InvalidHandle)) << "winmm's own text, not ours";
}

} // namespace
