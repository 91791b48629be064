/*
 * Drives WinmmMidiPlatform and MidiOut against the test MIDI driver loaded into Wine's winmm, and
 * checks two things: the codes the platform returns and what the driver was asked, read back from
 * the driver's log. The suite starts winmm with that driver once. Each test's SetUp drains the log
 * and requires it to be empty, so every later comparison covers only that test's own calls.
 * Reading the log also clears it, so a second read sees only what happened after the first.
 */
#include "MidiOut.h"
#include "VectorDeviceList.h"
#include "Verbatim.h"
#include "WineSoundDriver.h"
#include "WinmmMidiPlatform.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using Log = std::vector<std::string>;

// What the test driver was asked since the last call, one event a line.
Log TakeDriverLog() {
    // The driver is found only if winmm already loaded it into the process. Otherwise the one-line
    // result fails the empty-log check in SetUp.
    const HMODULE driver = GetModuleHandleW(L"winetestmidi.drv");
    if (!driver) return {"driver not loaded"};
    using TakeLog = UINT(WINAPI*)(char*, UINT);
    // The export is looked up by name and called as UINT(char*, UINT).
    const auto take = reinterpret_cast<TakeLog>(reinterpret_cast<void*>(GetProcAddress(driver, "TestDriverTakeLog")));
    char text[4096];
    // The driver NUL-terminates and cuts the log to the 4096 bytes. The full length it returns is
    // ignored.
    take(text, sizeof text);
    Log lines;
    std::istringstream in(text);
    // getline yields one entry per event, and the final newline adds no empty entry.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// winmm with the test driver, which offers two devices (ids 0 and 1), logs
// every open, close and short message, and refuses a second open of a device
// in use with MMSYSERR_ALLOCATED.
class WinmmTestDriverTest : public testing::Test {
protected:
    static void SetUpTestSuite() { StartWinmmWithSoundDriver(L"testmidi"); }
    // An empty log also shows that no event from an earlier test was left unread.
    void SetUp() override { ASSERT_EQ(TakeDriverLog(), Log{}) << "the test driver was not loaded"; }

    WinmmMidiPlatform platform;
};

TEST_F(WinmmTestDriverTest, ListsTheMapperThenTheDevicesWithTheirNamesInUtf8) {
    // Two devices: the mapper is not counted, and id 2 lies past them.
    EXPECT_EQ(platform.DeviceCount(), 2);
    std::string name;
    EXPECT_EQ(platform.DeviceName(2, name), MMSYSERR_BADDEVICEID);

    // Any text MidiOut reports makes the test fail.
    MidiOut out(platform, [](const std::string& text) { ADD_FAILURE() << text; });
    VectorDeviceList list;
    EXPECT_TRUE(out.ListDevices(list));
    const std::vector<std::pair<std::string, std::int32_t>> expected = {
        {"Wine midi mapper", MidiMapperId},
        {"测试合成器 ♪", 0},
        {"Prüfgerät ü \xF0\x9D\x84\x9E", 1},
    };
    // The mapper comes first under MidiMapperId, then the devices in id order, with their UTF-16
    // names converted to UTF-8.
    EXPECT_EQ(list.items, expected);
}

TEST_F(WinmmTestDriverTest, WordsSentThroughTheMapperReachTheDriverUnchanged) {
    MidiHandle handle = 0;
    ASSERT_EQ(platform.Open(MidiMapperId, handle), MMSYSERR_NOERROR);
    EXPECT_NE(handle, 0u);
    for (std::uint32_t word : {0x3F3C90u, 0x003C80u, 0x0000B0u, 0x002CC0u, 0x7F7F90u})
        EXPECT_EQ(platform.ShortMessage(handle, word), MMSYSERR_NOERROR);
    EXPECT_EQ(platform.Close(handle), MMSYSERR_NOERROR);
    // Before any other open, nothing can have been given the same handle.
    EXPECT_EQ(platform.ShortMessage(handle, 0x3F3C90), MMSYSERR_INVALHANDLE);

    // The mapper forwards to device 0, which logs each word as six hex digits, in the order they
    // were sent.
    EXPECT_EQ(TakeDriverLog(), (Log{"open 0", "data 0 3f3c90", "data 0 003c80", "data 0 0000b0", "data 0 002cc0",
                                    "data 0 7f7f90", "close 0"}));
}

TEST_F(WinmmTestDriverTest, ASecondOpenOfADeviceInUseGivesTheDriversCode) {
    MidiHandle first = 0;
    MidiHandle second = 0;
    ASSERT_EQ(platform.Open(1, first), MMSYSERR_NOERROR);
    EXPECT_EQ(platform.Open(1, second), MMSYSERR_ALLOCATED);
    // The driver's refusal reaches the caller unchanged, and the second handle stays 0.
    EXPECT_EQ(second, 0u);
    EXPECT_EQ(platform.Close(first), MMSYSERR_NOERROR);
    EXPECT_EQ(platform.ShortMessage(first, 0x3F3C90), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(TakeDriverLog(), (Log{"open 1", "open 1 allocated", "close 1"}));
}

TEST_F(WinmmTestDriverTest, MidiOutPlaysOnADeviceAndReleasesTheNoteWhenItCloses) {
    std::vector<std::string> reported;
    MidiOut out(platform, [&](const std::string& text) { reported.push_back(text); });
    ASSERT_TRUE(out.OpenDevice(0));
    out.SetInstrument(0, 0, 44);
    out.NoteOn(0, 60, 63);
    out.CloseDevice();
    // This note goes out after the close: it reaches no device, and the invalid-handle text
    // becomes the only report.
    out.NoteOn(0, 62, 63);

    EXPECT_EQ(TakeDriverLog(),
              (Log{"open 0", "data 0 0000b0", "data 0 002cc0", "data 0 3f3c90", "data 0 003c80", "close 0"}));
    EXPECT_EQ(reported, (std::vector<std::string>{Verbatim("The specified device handle is invalid.")}));
}

} // namespace
