/*
 * Checks how WinmmMidiPlatform and MidiOut behave when winmm runs with no MIDI driver, so the
 * mapper id is the only one it recognises and it has nothing to map to. The suite fixture starts
 * winmm once with an empty sound-driver name, and two parameterised fixtures derive from it to
 * pass stale handles and error codes through the same platform. Expected texts are wrapped in
 * Verbatim, so they are compared with the system's own words.
 */
#include "MidiOut.h"
#include "Verbatim.h"
#include "VectorDeviceList.h"
#include "WineSoundDriver.h"
#include "WinmmMidiPlatform.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// winmm on a system without any MIDI driver: only the mapper exists, and it
// has nothing to map to.
class WinmmWithoutDriverTest : public testing::Test {
protected:
    // Runs once for the whole suite, before any fixture constructs its platform.
    static void SetUpTestSuite() { StartWinmmWithSoundDriver(L""); }

    WinmmMidiPlatform platform;
};

TEST_F(WinmmWithoutDriverTest, ListsNothingAndOpeningTheMapperIsReportedWithTheSystemsText) {
    // The count leaves out the mapper, so it is zero here even though the mapper id is still
    // accepted by Open.
    EXPECT_EQ(platform.DeviceCount(), 0);
    std::string name = "untouched";
    EXPECT_EQ(platform.DeviceName(MidiMapperId, name), MMSYSERR_BADDEVICEID);
    // A failed DeviceName leaves its output string as it was.
    EXPECT_EQ(name, "untouched");

    // winmm's own code for a mapper without devices, passed through.
    MidiHandle handle = 0;
    EXPECT_EQ(platform.Open(MidiMapperId, handle), MIDIERR_INVALIDSETUP);
    EXPECT_EQ(handle, 0u);
    // Id 0 is out of range because no device exists at all.
    EXPECT_EQ(platform.Open(0, handle), MMSYSERR_BADDEVICEID);

    std::vector<std::string> reported;
    MidiOut out(platform, [&](const std::string& text) { reported.push_back(text); });
    VectorDeviceList list;
    // Listing fails and adds nothing to the list, yet it puts nothing into `reported`.
    EXPECT_FALSE(out.ListDevices(list));
    EXPECT_TRUE(list.items.empty());
    EXPECT_FALSE(out.OpenDevice(MidiMapperId));
    // The note then finds no device: winmm refuses it, and the failed open
    // stays the only box.
    out.NoteOn(0, 60, 63);
    EXPECT_EQ(reported, (std::vector<std::string>{
                            Verbatim("The current MIDI setup is damaged. Copy the original MIDIMAP.CFG file to the "
                                     "Windows SYSTEM directory, and then try again.")}));
    // Handle 0 here is what the failed open left behind.
    EXPECT_EQ(platform.ShortMessage(0, 0x3F3C90), MMSYSERR_INVALHANDLE);
}

// Handle 0 (no device open) and handles that were never open.
class WinmmStaleHandleTest : public WinmmWithoutDriverTest, public testing::WithParamInterface<MidiHandle> {};

TEST_P(WinmmStaleHandleTest, SendAndCloseAreRefusedAsAnInvalidHandle) {
    EXPECT_EQ(platform.ShortMessage(GetParam(), 0x3F3C90), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(platform.Close(GetParam()), MMSYSERR_INVALHANDLE);
}

// Handle 0, plus values that were never returned by Open, up to the full 32-bit range.
INSTANTIATE_TEST_SUITE_P(Handles, WinmmStaleHandleTest,
                         testing::Values(MidiHandle{0}, MidiHandle{1}, MidiHandle{0x1234}, MidiHandle{0xFFFF},
                                         MidiHandle{0xFFFFFFFF}));

struct CodeText {
    MidiResult code;
    std::string text; // "" where the system has none and ours is shown
};

class WinmmErrorTextTest : public WinmmWithoutDriverTest, public testing::WithParamInterface<CodeText> {};

TEST_P(WinmmErrorTextTest, IsTheSystemsTextOrOursNamingTheCode) {
    const CodeText& expected = GetParam();
    const std::string text = platform.ErrorText(expected.code);
    if (expected.text.empty()) {
        // With no system text, the platform's fallback must be used, and it must name the code in
        // decimal, e.g. "100000".
        EXPECT_EQ(text, WinmmMidiPlatform::FallbackErrorText(expected.code));
        EXPECT_NE(text.find(std::to_string(expected.code)), std::string::npos) << text;
    } else {
        EXPECT_EQ(text, Verbatim(expected.text)); // the system's words, kept out of translation
    }
}

// MIDIERR_BADOPENMODE, MIDIERR_DONT_CONTINUE, 12 and 100000 are expected to have no system text,
// so each goes through the fallback branch.
INSTANTIATE_TEST_SUITE_P(
    Codes, WinmmErrorTextTest,
    testing::Values(CodeText{MMSYSERR_ERROR, "Undefined external error."},
                    CodeText{MMSYSERR_BADDEVICEID, "A device ID has been used that is out of range for your system."},
                    CodeText{MMSYSERR_ALLOCATED,
                             "The specified device is already in use. Wait until it is free, and then try again."},
                    CodeText{MMSYSERR_INVALHANDLE, "The specified device handle is invalid."},
                    CodeText{MMSYSERR_NODRIVER, "There is no driver installed on your system!"},
                    CodeText{MMSYSERR_INVALPARAM, "An invalid parameter was passed to a system function."},
                    CodeText{MIDIERR_NODEVICE, "The current MIDI Mapper setup refers to a MIDI device that is not "
                                               "installed on the system."},
                    CodeText{MIDIERR_BADOPENMODE, ""}, CodeText{MIDIERR_DONT_CONTINUE, ""}, CodeText{12, ""},
                    CodeText{100000, ""}));

} // namespace
