#include "KeyboardPlay.h"
#include "MidiNoteOutput.h"
#include "MidiOut.h"
#include "PerformanceTestSupport.h"
#include "RecordingMidiPlatform.h"
#include "SharedPerformance.h"
#include "SongClock.h"
#include "SongPlayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

const std::filesystem::path DataDir = TONWICK_DATA_DIR;

// The program's wiring without the window: the song's set-up and clock as
// Form1 does them, the window's thread being the test's own.
struct Program : SongHost {
    RecordingMidiPlatform platform;
    std::vector<std::string> reports;
    MidiOut midi{platform, [this](const std::string& text) { reports.push_back(text); }};
    MidiNoteOutput notes{midi};
    SharedPerformance performance{notes};
    SongPlayer player{performance, *this};
    SongClock clock{[this] { return player.SongStep(); }, 150ms};
    std::atomic<bool> playButton = true;

    explicit Program(std::chrono::nanoseconds tick) {
        platform.devices = {{"Port A"}, {"Port B"}};
        clock.SetPeriod(tick);
        midi.OpenDevice(1);
        performance.SetTranspose(36);
        performance.SetVelocity(63);
    }
    ~Program() override { clock.Stop(); }

    void SelectDeviceEntry(int) override { midi.OpenDevice(MidiMapperId); }
    void SelectInstrumentEntry(int index) override { midi.SetInstrument(0, 0, static_cast<std::int16_t>(index)); }
    void SetTransposeSlider(int value) override { performance.SetTranspose(static_cast<std::int16_t>(value)); }
    void SetPlayButtonEnabled(bool enabled) override { playButton = enabled; }
    void SetSongClockEnabled(bool enabled) override {
        if (enabled)
            clock.Start();
        else
            clock.Stop();
    }

    void WaitForSongEnd() {
        while (!playButton) std::this_thread::sleep_for(1ms);
    }
};

TEST(ThreadedSongTest, TheShippedSongSendsTheSameWordsOnItsClockAsStepByStep) {
    Program stepped(150ms);
    ASSERT_TRUE(stepped.player.StartSong(DataDir).empty());
    stepped.clock.Stop(); // stepped by hand below, as the timer on the window's thread did
    while (stepped.player.Playing()) stepped.player.SongStep();

    Program clocked(1ms);
    ASSERT_TRUE(clocked.player.StartSong(DataDir).empty());
    clocked.WaitForSongEnd();

    EXPECT_FALSE(clocked.player.Playing());
    EXPECT_GT(stepped.platform.sent.size(), 200u);
    EXPECT_EQ(clocked.platform.calls, stepped.platform.calls);
    EXPECT_TRUE(clocked.reports.empty());
}

// Replays the words each device received, per handle, checking the rules a
// receiver relies on; `sounding` holds the notes left sounding on handles not
// closed. Each replay goes on from where the last one stopped.
struct Receiver {
    std::map<std::string, std::set<int>> sounding; // by handle
    std::vector<std::string> faults;
    std::size_t replayed = 0;

    void Replay(const std::vector<std::string>& calls) {
        for (; replayed < calls.size(); ++replayed) {
            const std::string& call = calls[replayed];
            std::istringstream in(call);
            std::string what, handle;
            in >> what >> handle;
            if (what == "close") {
                if (!sounding[handle].empty()) faults.push_back("notes left sounding at " + call);
                sounding.erase(handle);
            } else if (what == "send") {
                unsigned word = 0;
                in >> std::hex >> word;
                const int status = word & 0xF0;
                const int note = (word >> 8) & 0x7F;
                const int velocity = (word >> 16) & 0x7F;
                if (status == 0x90 && velocity > 0) sounding[handle].insert(note);
                if (status == 0x80 || (status == 0x90 && velocity == 0)) sounding[handle].erase(note);
            }
        }
    }
};

std::set<int> SlotNotes(const PerformanceState& state) {
    std::set<int> notes;
    for (const int slot : {PointerSlot, TypedSlot})
        if (state.SoundingNote(slot) >= 0) notes.insert(state.SoundingNote(slot));
    return notes;
}

// The window's thread plays, slides, types, moves the sliders, polls and
// switches devices while the clock plays the song at a quick tick: every
// step stays whole (the receiver hears exactly the slots' notes, at most one
// per slot, each slot's note-off before its next note-on) and no failure.
TEST(ThreadedSongTest, TheWindowsActionsAndTheClocksStepsNeverInterleave) {
    constexpr KeyMap Map{0, 2, 4, 5, 7, 9, 11, 12, 14, 16, 17, 19, 21, 23, 24, 26, 28, 40, 52, 60, 62, 64, 64};
    for (unsigned seed = 1; seed <= 4; ++seed) {
        SCOPED_TRACE(seed);
        // A tick of 1 ms: the clock's thread may run real-time scheduled,
        // and must still leave this thread time to act between its steps.
        Program program(1ms);
        Receiver receiver;
        std::mt19937 random(seed);
        auto pick = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
        SharedPerformance& performance = program.performance;
        bool switched = false;

        for (int song = 0; song < 2; ++song) {
            ASSERT_TRUE(program.player.StartSong(DataDir).empty());
            int actions = 0;
            while (program.player.Playing() && actions < 20000) {
                ++actions;
                switch (pick(0, 9)) {
                case 0: case 1: performance.StrikePointerKey(static_cast<std::int16_t>(pick(0, 64))); break;
                case 2: HandleTypedChar(performance, Map, "1234567890qwer"[pick(0, 13)], pick(0, 1), pick(0, 5)); break;
                case 3: performance.PollButton(pick(0, 1) == 1); break;
                case 4: performance.SetTranspose(static_cast<std::int16_t>(pick(0, 63))); break;
                case 5: performance.SetVelocity(static_cast<std::int16_t>(pick(0, 127))); break;
                case 6: if (pick(0, 20) == 0) performance.MuteAllKeys(); break;
                case 7:
                    if (seed % 2 == 0 && pick(0, 50) == 0) {
                        program.midi.OpenDevice(static_cast<std::int16_t>(pick(0, 1)));
                        switched = true;
                    }
                    break;
                default: {
                    // Between two steps, whichever thread made them, the
                    // receiver hears what the slots say they sound.
                    performance.Act([&](PerformanceState& state, NoteOutput&) {
                        receiver.Replay(program.platform.calls);
                        const std::set<int> slots = SlotNotes(state);
                        std::set<int> heard;
                        for (const auto& [handle, notes] : receiver.sounding) heard.insert(notes.begin(), notes.end());
                        // A new device hears nothing of what the slots
                        // struck before it opened (the old one's notes were
                        // released as it closed).
                        if (switched)
                            EXPECT_TRUE(std::includes(slots.begin(), slots.end(), heard.begin(), heard.end()))
                                << "after " << actions << " actions";
                        else
                            EXPECT_EQ(heard, slots) << "after " << actions << " actions";
                    });
                    EXPECT_EQ(receiver.faults, std::vector<std::string>{});
                    break;
                }
                }
                std::this_thread::yield();
            }
            program.WaitForSongEnd();
        }
        program.clock.Stop();
        program.midi.CloseDevice();
        receiver.Replay(program.platform.calls);
        EXPECT_EQ(receiver.faults, std::vector<std::string>{});
        EXPECT_TRUE(receiver.sounding.empty());
        EXPECT_EQ(program.reports, std::vector<std::string>{});
    }
}

// A failure met on the clock's thread is reported from there once, with no
// lock held, while the song goes on; the window's own action meanwhile
// neither waits for it nor shows it twice.
TEST(ThreadedSongTest, AFailingSendOnTheClockIsReportedOnceAndTheSongGoesOn) {
    Program program(1ms);
    ASSERT_TRUE(program.player.StartSong(DataDir).empty());
    // The song's device starts failing between two steps.
    program.performance.Act([&](PerformanceState&, NoteOutput&) { program.platform.mapper.sendResult = midi_result::NoMemory; });
    program.WaitForSongEnd();
    EXPECT_EQ(program.reports, std::vector<std::string>{"error 7"});
    EXPECT_FALSE(program.player.Playing());
}

} // namespace
