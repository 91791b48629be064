// winmm's inputs under Wine through the test driver's input "测试键盘 ♫":
// listed by name, opened with a callback, and played through MidiOut to a
// winmm output of the same driver.

#include "MidiInputs.h"
#include "MidiNoteOutput.h"
#include "MidiOut.h"
#include "PerformanceInputStage.h"
#include "SharedPerformance.h"
#include "WineSoundDriver.h"
#include "WinmmInputSystem.h"
#include "WinmmMidiPlatform.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <sstream>
#include <thread>

namespace {

// The driver's only input has a non-ASCII name, so listing and opening by name go beyond plain
// ASCII.
constexpr const char* KeyboardName = "测试键盘 ♫";

// Null when the test driver module is not loaded in this process; SetUp asserts on that.
HMODULE Driver() { return GetModuleHandleW(L"winetestmidi.drv"); }

// Plays one short message on the driver's input, as a keyboard would.
bool PlayOnKeyboard(DWORD word) {
    using Play = BOOL(WINAPI*)(DWORD);
    // False both when the export is missing and when it reports failure; the first test relies on
    // the latter once the input is closed.
    const auto play = reinterpret_cast<Play>(reinterpret_cast<void*>(GetProcAddress(Driver(), "TestDriverPlayInput")));
    return play && play(word);
}

// Draining the log also empties it, which is why SetUp calls this and drops the result, and why
// the second test sees only lines from its own plays.
std::vector<std::string> TakeDriverLog() {
    using TakeLog = UINT(WINAPI*)(char*, UINT);
    const auto take = reinterpret_cast<TakeLog>(reinterpret_cast<void*>(GetProcAddress(Driver(), "TestDriverTakeLog")));
    char text[8192];
    take(text, sizeof text);
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Polls every 5 ms until condition holds, giving up after 5 seconds; returns whether it held.
bool WaitFor(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

class WinmmInput : public testing::Test {
protected:
    static void SetUpTestSuite() { StartWinmmWithSoundDriver(L"testmidi"); }
    void SetUp() override {
        ASSERT_NE(Driver(), nullptr) << "the test driver was not loaded";
        TakeDriverLog();
    }
};

TEST_F(WinmmInput, ListsOpensAndDeliversWholeMessagesThroughTheCallback) {
    WinmmInputSystem system;
    EXPECT_EQ(system.ListInputs(), std::vector<std::string>{KeyboardName});

    std::mutex lock;
    std::vector<std::vector<unsigned char>> received;
    std::string error;
    auto input = system.Open(
        KeyboardName,
        [&](const unsigned char* bytes, std::size_t size) {
            const std::lock_guard guard(lock);
            received.emplace_back(bytes, bytes + size);
        },
        error);
    ASSERT_NE(input, nullptr) << error;
    EXPECT_EQ(system.Open("no such keyboard", [](const unsigned char*, std::size_t) {}, error), nullptr);
    EXPECT_FALSE(error.empty());

    // Each word packs the status in its low byte and the data bytes above it, e.g. 0x403C90 is 90
    // 3C 40; of these four words only three messages are expected back, the lone 0xF8 not among
    // them.
    for (DWORD word : {0x403C90u, 0x00F8u, 0x30D0u, 0x7F40B1u}) ASSERT_TRUE(PlayOnKeyboard(word));
    ASSERT_TRUE(WaitFor([&] {
        const std::lock_guard guard(lock);
        return received.size() == 3;
    }));
    // Channel pressure arrives as two bytes, so each message comes with its own length rather than
    // a fixed three.
    const std::vector<std::vector<unsigned char>> expected = {{0x90, 0x3C, 0x40}, {0xD0, 0x30}, {0xB1, 0x40, 0x7F}};
    {
        const std::lock_guard guard(lock);
        EXPECT_EQ(received, expected);
    }
    input.reset();
    // The driver refusing input after reset shows the device was really closed.
    EXPECT_FALSE(PlayOnKeyboard(0x403C90u)) << "still open after closing";
}

TEST_F(WinmmInput, PlaysThroughMidiOutToAWinmmOutputAndPowerReleasesIt) {
    WinmmMidiPlatform platform;
    MidiOut midi(platform, [](const std::string& text) { ADD_FAILURE() << text; });
    MidiNoteOutput notes(midi);
    SharedPerformance performance(notes);
    // One above InputTransposeOrigin shifts incoming notes up by one: 0x3C is logged below as
    // 0x3D.
    performance.SetTranspose(InputTransposeOrigin + 1);
    PerformanceInputStage stage(performance, midi);
    ASSERT_TRUE(midi.OpenDevice(0));
    {
        MidiInputs inputs([](std::string&) { return std::make_unique<WinmmInputSystem>(); }, stage,
                          [](const MidiInputs::Failure& failure) { ADD_FAILURE() << failure.text; }, [] {});
        inputs.Refresh();
        inputs.Open(KeyboardName);
        inputs.WaitUntilIdle();
        // Drops whatever opening the devices logged, so only the played messages are counted.
        TakeDriverLog();
        ASSERT_TRUE(PlayOnKeyboard(0x403C90u));
        ASSERT_TRUE(PlayOnKeyboard(0x05C0u)); // program change: not passed on
        ASSERT_TRUE(PlayOnKeyboard(0x7F40B0u));
        std::vector<std::string> log;
        ASSERT_TRUE(WaitFor([&] {
            for (std::string& line : TakeDriverLog()) log.push_back(line);
            return log.size() >= 2;
        }));
        // The note comes out as 0x3D, the controller 0x40 message passes unchanged, and the
        // program change does not appear.
        EXPECT_EQ(log, (std::vector<std::string>{"data 0 403d90", "data 0 7f40b0"}));
        inputs.Silence();
        // Silence sends a note-off (80) for the transposed note 0x3D and sets controller 0x40 to
        // 0.
        EXPECT_EQ(TakeDriverLog(), (std::vector<std::string>{"data 0 003d80", "data 0 0040b0"}));
    }
    // The inner scope has already destroyed inputs, so no input feeds MidiOut once the device
    // closes.
    midi.CloseDevice();
}

} // namespace
