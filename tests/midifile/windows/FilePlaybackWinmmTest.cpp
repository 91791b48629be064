// A Standard MIDI File (format 1: a tempo track with a change of tempo, and a
// track of chords, pedals, a bend and a program change) played by the file
// player through MidiOut and Wine's winmm to the test driver. The driver
// stamps each message as it arrives (QueryPerformanceCounter), so the times
// are those a device would see.
#include "MidiFilePlayer.h"
#include "MidiFileReader.h"
#include "MidiOut.h"
#include "WineSoundDriver.h"
#include "WinmmMidiPlatform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <span>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

void AddVariableLength(Bytes& out, std::uint32_t value) {
    Bytes groups{static_cast<std::uint8_t>(value & 0x7F)};
    while (value >>= 7) groups.insert(groups.begin(), static_cast<std::uint8_t>(0x80 | (value & 0x7F)));
    out.insert(out.end(), groups.begin(), groups.end());
}

// A track chunk from (delta ticks, event bytes) pairs, with End of Track.
Bytes Track(const std::vector<std::pair<std::uint32_t, Bytes>>& events) {
    Bytes body;
    for (const auto& [delta, bytes] : events) {
        AddVariableLength(body, delta);
        body.insert(body.end(), bytes.begin(), bytes.end());
    }
    body.insert(body.end(), {0x00, 0xFF, 0x2F, 0x00});
    const auto size = static_cast<std::uint32_t>(body.size());
    Bytes chunk{'M', 'T', 'r', 'k', static_cast<std::uint8_t>(size >> 24), static_cast<std::uint8_t>(size >> 16),
                static_cast<std::uint8_t>(size >> 8), static_cast<std::uint8_t>(size)};
    chunk.insert(chunk.end(), body.begin(), body.end());
    return chunk;
}

// 96 ticks a quarter; 120 bpm for the first two beats (5208 µs a tick), then
// 240 bpm (2604 µs a tick). The chord on channel 0 is let go under the pedal;
// the one on channel 1 holds under its pedal and a bend for a whole second.
Bytes TestFile() {
    Bytes file{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 2, 0, 96};
    const Bytes tempo = Track({{0, {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}},     // 500000 µs a quarter
                               {192, {0xFF, 0x51, 0x03, 0x03, 0xD0, 0x90}}}); // 250000 from 1 s
    const Bytes notes = Track({
        {0, {0xC1, 0x05}},
        {0, {0xB0, 0x40, 0x7F}},
        {0, {0x90, 0x3C, 0x64}}, {0, {0x40, 0x64}}, {0, {0x43, 0x64}}, // running status
        {96, {0x80, 0x3C, 0x00}}, {0, {0x80, 0x40, 0x00}}, {0, {0x80, 0x43, 0x00}},
        {48, {0xB0, 0x40, 0x00}},
        {48, {0x91, 0x30, 0x50}}, {0, {0x91, 0x37, 0x50}}, {0, {0xB1, 0x40, 0x7F}}, {0, {0xE1, 0x00, 0x50}},
        {384, {0x91, 0x30, 0x00}},
        {96, {0x81, 0x37, 0x00}}, {0, {0xE1, 0x00, 0x40}}, {0, {0xB1, 0x40, 0x00}},
    });
    file.insert(file.end(), tempo.begin(), tempo.end());
    file.insert(file.end(), notes.begin(), notes.end());
    return file;
}

struct Expected {
    double ms;
    std::uint32_t word;
};

// The file's messages at the times worked out by hand from its ticks.
const std::vector<Expected> FileMessages = {
    {0, 0x0005C1},    {0, 0x7F40B0},    {0, 0x643C90},    {0, 0x644090},    {0, 0x644390},
    {500, 0x003C80},  {500, 0x004080},  {500, 0x004380},  {750, 0x0040B0},
    {1000, 0x503091}, {1000, 0x503791}, {1000, 0x7F40B1}, {1000, 0x5000E1},
    {2000, 0x003091}, {2250, 0x003781}, {2250, 0x4000E1}, {2250, 0x0040B1},
};

// Generous: Wine's timers and a shared machine, not the player's goal.
constexpr double ToleranceMs = 20;

constexpr std::uint8_t KeysProgram = 7;

std::vector<std::string> TakeDriverLog() {
    const HMODULE driver = GetModuleHandleW(L"winetestmidi.drv");
    if (!driver) return {"driver not loaded"};
    using TakeLog = UINT(WINAPI*)(char*, UINT);
    const auto take = reinterpret_cast<TakeLog>(reinterpret_cast<void*>(GetProcAddress(driver, "TestDriverTakeLog")));
    char text[8192];
    take(text, sizeof text);
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

struct Stamp {
    long long micros;
    std::uint32_t word;
};

std::wstring StampsPath() {
    wchar_t directory[MAX_PATH];
    GetTempPathW(MAX_PATH, directory);
    return std::wstring(directory) + L"tonwick-file-stamps-" + std::to_wstring(GetCurrentProcessId()) + L".txt";
}

std::vector<Stamp> ReadStamps() {
    std::vector<Stamp> stamps;
    std::ifstream in{std::filesystem::path(StampsPath())};
    long long micros = 0;
    std::string word;
    while (in >> micros >> word) stamps.push_back({micros, static_cast<std::uint32_t>(std::stoul(word, nullptr, 16))});
    return stamps;
}

class FilePlaybackWinmmTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        DeleteFileW(StampsPath().c_str());
        SetEnvironmentVariableW(L"TONWICK_TEST_DRIVER_STAMPS", StampsPath().c_str());
        StartWinmmWithSoundDriver(L"testmidi");
    }
    static void TearDownTestSuite() { DeleteFileW(StampsPath().c_str()); }

    void SetUp() override {
        const MidiFileContent content = ReadStandardMidiFile(TestFile());
        ASSERT_EQ(content.problem, MidiFileProblem::None);
        events = content.events;
        ASSERT_TRUE(out.OpenDevice(0));
        TakeDriverLog();
    }

    // Waits until the player has handed on `count` messages in all.
    bool WaitForSent(std::size_t count) {
        std::unique_lock guard(lock);
        return changed.wait_for(guard, std::chrono::seconds(20), [&] { return sent >= count; });
    }

    WinmmMidiPlatform platform;
    MidiOut out{platform, [](const std::string& text) { ADD_FAILURE() << text; }};
    std::vector<MidiFileEvent> events;
    std::mutex lock;
    std::condition_variable changed;
    std::size_t sent = 0;
    bool ended = false;
    MidiFilePlayer player{[this](std::span<const MidiFileEvent> step) {
                              for (const MidiFileEvent& m : step) out.SendShortMessage(m.status, m.data1, m.data2);
                              const std::lock_guard guard(lock);
                              sent += step.size();
                              changed.notify_all();
                          },
                          [this] {
                              const std::lock_guard guard(lock);
                              ended = true;
                              changed.notify_all();
                          },
                          [] { return MidiFilePlayer::Instrument{0, KeysProgram}; }};
};

TEST_F(FilePlaybackWinmmTest, EveryMessageArrivesAtItsTimeInTheFile) {
    const std::size_t before = ReadStamps().size();
    player.Play(events);
    {
        std::unique_lock guard(lock);
        ASSERT_TRUE(changed.wait_for(guard, std::chrono::seconds(20), [&] { return ended; }));
    }
    const std::vector<Stamp> all = ReadStamps();
    ASSERT_GE(all.size(), before + FileMessages.size());
    const std::vector<Stamp> stamps(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());

    // Times from the first message's arrival: the start's lead is the player's own.
    double worst = 0;
    for (std::size_t i = 0; i < FileMessages.size(); ++i) {
        EXPECT_EQ(stamps[i].word, FileMessages[i].word) << "message " << i;
        const double arrived = static_cast<double>(stamps[i].micros - stamps[0].micros) / 1000.0;
        EXPECT_NEAR(arrived, FileMessages[i].ms, ToleranceMs) << "message " << i;
        worst = std::max(worst, std::abs(arrived - FileMessages[i].ms));
    }
    std::printf("largest error against the file's time under Wine: %.3f ms\n", worst);
    // At its end the file gives channel 0 the keys' instrument back, last.
    EXPECT_EQ(stamps.back().word, 0x00u | KeysProgram << 8 | 0xC0u);
}

TEST_F(FilePlaybackWinmmTest, AStopMidFilePutsBackWhatTheFileLeftSounding) {
    player.Play(events);
    // Channel 1's chord sounds under its pedal and a bend; its end is a second away.
    ASSERT_TRUE(WaitForSent(13));
    player.Stop();

    const std::vector<std::string> expected = {
        "data 0 003081", "data 0 003781",                                                  // the chord off
        "data 0 0040b0", "data 0 0042b0", "data 0 0043b0", "data 0 0079b0", "data 0 4000e0", // channel 0
        "data 0 007bb0",
        "data 0 0040b1", "data 0 0042b1", "data 0 0043b1", "data 0 0079b1", "data 0 4000e1", // channel 1
        "data 0 007bb1", "data 0 0000b1", "data 0 0000c1",
        "data 0 0000b0", "data 0 0007c0", // the keys' instrument
    };
    std::vector<std::string> log = TakeDriverLog();
    ASSERT_GE(log.size(), 13u);
    log.erase(log.begin(), log.begin() + 13); // the file's own messages
    EXPECT_EQ(log, expected);
    EXPECT_EQ(sent, 13u + expected.size()); // no more of the file after the stop
}

} // namespace
