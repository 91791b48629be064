/*
 * Randomized check that the notes a receiver would hold always match what the performance state
 * reports. Forty seeded runs each apply 3000 random operations to a SharedPerformance,
 * HandleTypedChar and a SongPlayer, all sending to a SoundingModel. After each operation the
 * model's notes must equal the notes of the pointer and typed slots. Every message must be on
 * channel 0 with note and velocity in 0..127, at most two notes may sound, and after a mute or a
 * song's end none may.
 */
#include "KeyboardPlay.h"
#include "PerformanceTestSupport.h"
#include "SongPlayer.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <set>
#include <string>

namespace {

// Follows the notes a receiver would be playing: a note-on with a velocity
// adds its note, a note-off or a note-on with velocity 0 removes it.
class SoundingModel : public NoteOutput {
public:
    std::set<int> sounding;
    // Latches false at the first bad message and stays false for the run.
    bool wellFormed = true;

    void NoteOn(std::int16_t channel, std::int16_t note, std::int16_t velocity) override {
        Check(channel, note);
        wellFormed = wellFormed && velocity >= 0 && velocity <= 127;
        // A note-on with velocity 0 is treated as a release.
        if (velocity > 0)
            sounding.insert(note);
        else
            sounding.erase(note);
    }
    void NoteOff(std::int16_t channel, std::int16_t note) override {
        Check(channel, note);
        sounding.erase(note);
    }

private:
    void Check(std::int16_t channel, std::int16_t note) {
        wellFormed = wellFormed && channel == 0 && note >= 0 && note <= 127;
    }
};

// Gathers the notes of both slots, skipping negative ones (nothing sounding). Being a set, two
// slots on the same note count once, as the receiver's set does.
std::set<int> SlotNotes(const PerformanceState& state) {
    std::set<int> notes;
    for (const int slot : {PointerSlot, TypedSlot})
        if (state.SoundingNote(slot) >= 0) notes.insert(state.SoundingNote(slot));
    return notes;
}

// Notes, rests, steps off the board, odd lines and an end marker.
constexpr const char* Song = "3\n103\n-7\n33\n-8\n34\n\n2.5\n12abc\n0\n100\n5\n5\n 20 \r\nEnd\n";

// A pool of specific codes picked half the time, so these characters occur far more often than
// uniform random bytes would give.
constexpr std::array<int, 21> InterestingChars = {27, '`', '1', '2', '5', '9', '0', '-', '=', '\\', 8,
                                                  13, '*', ' ', '!', 'a', '~', '+', '|', '@', 0};

TEST(SoundingNotesPropertyTest, SoundingNotesAreAlwaysTheSlotsNotes) {
    TempDir dir;
    dir.Write("haap.txt", Song);

    for (unsigned seed = 1; seed <= 40; ++seed) {
        // Each seed gives a fixed sequence, so a failure reported with its seed and step can be
        // replayed.
        std::mt19937 random(seed);
        auto pick = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };

        SoundingModel out;
        SharedPerformance performance(out);
        RecordingHost host(performance);
        SongPlayer player(performance, host);
        KeyMap map{};
        // About a quarter of the 22 map entries are 0 and the rest 1..64, so typed characters meet
        // both zero and non-zero entries.
        for (std::size_t i = 0; i < 22; ++i) map[i] = static_cast<std::int16_t>(pick(0, 3) == 0 ? 0 : pick(1, 64));

        for (int step = 0; step < 3000; ++step) {
            const int op = pick(0, 9);
            bool silenced = false;
            switch (op) {
            case 0: performance.StrikePointerKey(static_cast<std::int16_t>(pick(0, 64))); break;
            case 1: performance.StrikeTypedKey(static_cast<std::int16_t>(pick(0, 64))); break;
            case 2: {
                // Half the time a code from the pool, otherwise any byte 0..255.
                const int code = pick(0, 1) ? InterestingChars[static_cast<std::size_t>(pick(0, 20))] : pick(0, 255);
                HandleTypedChar(performance, map, code, pick(0, 1), pick(0, 5));
                break;
            }
            case 3: performance.PollButton(pick(0, 1) == 1); break;
            case 4: performance.AllowRestrike(); break;
            case 5: performance.SetTranspose(static_cast<std::int16_t>(pick(0, 63))); break;
            // Velocity 0 about a quarter of the time, so note-ons the model treats as releases are
            // exercised.
            case 6: performance.SetVelocity(static_cast<std::int16_t>(pick(0, 3) == 0 ? 0 : pick(1, 127))); break;
            case 7:
                performance.MuteAllKeys();
                silenced = true;
                break;
            default:
                // Ops 8 and 9 start the song when idle and otherwise step it; a step that ends the
                // song counts as silencing, so no note may remain.
                if (!player.Playing()) {
                    ASSERT_TRUE(player.StartSong(dir.path).empty());
                } else {
                    player.SongStep();
                    silenced = !player.Playing();
                }
                break;
            }
            ASSERT_TRUE(out.wellFormed) << "seed " << seed << " step " << step << " op " << op;
            ASSERT_EQ(out.sounding, SlotNotes(performance.Snapshot())) << "seed " << seed << " step " << step << " op " << op;
            ASSERT_LE(out.sounding.size(), 2u) << "seed " << seed << " step " << step;
            if (silenced) {
                ASSERT_TRUE(out.sounding.empty()) << "seed " << seed << " step " << step;
            }
        }
    }
}

} // namespace
