// A smoke test of the real winmm of a Windows machine (not Wine's): the
// mapper is there with a name, and a failure code has the system's text.
#include "WinmmMidiPlatform.h"

#include <windows.h>

#include <mmsystem.h>

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(SystemWinmm, TheMapperHasANameAndAnErrorCodeHasTheSystemsText) {
    WinmmMidiPlatform platform;
    std::string name;
    ASSERT_EQ(platform.DeviceName(MidiMapperId, name), MMSYSERR_NOERROR);
    EXPECT_FALSE(name.empty());

    const std::string text = platform.ErrorText(MMSYSERR_INVALHANDLE);
    EXPECT_FALSE(text.empty());
    EXPECT_NE(text, WinmmMidiPlatform::FallbackErrorText(MMSYSERR_INVALHANDLE)) << "winmm's own text, not ours";
}

} // namespace
