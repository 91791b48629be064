// What an input's messages play: which pass, where they go, the transposition.

#include "InputRouter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Keeps each message sent, as three ints in the order sent, so a test can compare the whole output
// with a plain list.
struct Recorded : InputSink {
    std::vector<std::vector<int>> sent;
    void Send(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) override {
        sent.push_back({status, data1, data2});
    }
};

// A new router for each call, so nothing held by an earlier case can change this one. The default,
// InputTransposeOrigin, leaves notes where they are.
std::vector<std::vector<int>> PlayOne(std::vector<unsigned char> bytes, int transpose = InputTransposeOrigin) {
    InputRouter router;
    Recorded out;
    router.Play(ClassifyInput(bytes.data(), bytes.size()), transpose, out);
    return out.sent;
}

struct Case {
    const char* what;
    std::vector<unsigned char> in;
    std::vector<std::vector<int>> out;
};

// Whatever channel comes in, what passes goes out on channel 0 (0x99 becomes 0x90, 0xB3 becomes
// 0xB0). Channel pressure comes in as two bytes and is sent with 0 as its third. Only the listed
// pedals and controllers, notes, pitch bend and channel pressure pass. Bank, volume, program and
// mode messages, system messages, running status and messages of the wrong length send nothing. So
// does a note-off that no note-on of this router started.
TEST(InputFilter, PassesWhatThePianoPlaysOnChannelZeroAndDropsTheRest) {
    const std::vector<Case> cases = {
        {"note-on, velocity as played", {0x90, 60, 101}, {{0x90, 60, 101}}},
        {"note-on on channel 9", {0x99, 60, 5}, {{0x90, 60, 5}}},
        {"sustain", {0xB3, 64, 127}, {{0xB0, 64, 127}}},
        {"sostenuto", {0xB0, 66, 100}, {{0xB0, 66, 100}}},
        {"soft pedal", {0xB0, 67, 64}, {{0xB0, 67, 64}}},
        {"modulation", {0xB5, 1, 33}, {{0xB0, 1, 33}}},
        {"expression", {0xB0, 11, 90}, {{0xB0, 11, 90}}},
        {"pitch bend", {0xE2, 0x11, 0x50}, {{0xE0, 0x11, 0x50}}},
        {"channel pressure", {0xD4, 77}, {{0xD0, 77, 0}}},
        {"program change", {0xC0, 5}, {}},
        {"bank select MSB", {0xB0, 0, 1}, {}},
        {"bank select LSB", {0xB0, 32, 1}, {}},
        {"volume", {0xB0, 7, 10}, {}},
        {"all notes off", {0xB0, 123, 0}, {}},
        {"polyphonic pressure", {0xA0, 60, 10}, {}},
        {"SysEx", {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}, {}},
        {"timing clock", {0xF8}, {}},
        {"start", {0xFA}, {}},
        {"active sensing", {0xFE}, {}},
        {"reset", {0xFF}, {}},
        {"running status (no status byte)", {60, 100}, {}},
        {"data byte with its top bit set", {0x90, 0x80, 10}, {}},
        {"note-on cut short", {0x90, 60}, {}},
        {"note-on too long", {0x90, 60, 10, 61}, {}},
        {"pressure too long", {0xD0, 1, 2}, {}},
        {"empty", {}, {}},
        {"note-off of a note not held", {0x80, 60, 0}, {}},
    };
    // The case's name is printed with a failure, since every case is checked on this one line.
    for (const Case& c : cases) EXPECT_EQ(PlayOne(c.in), c.out) << c.what;
}

TEST(InputFilter, TransposesNotesByTheSlidersDistanceFromItsStart) {
    // Five above the origin moves note 60 up five, to 65. The next check's transpose of 0 gives
    // 24, which under the same rule puts the origin at 36.
    EXPECT_EQ(PlayOne({0x90, 60, 64}, InputTransposeOrigin + 5), (std::vector<std::vector<int>>{{0x90, 65, 64}}));
    EXPECT_EQ(PlayOne({0x90, 60, 64}, 0), (std::vector<std::vector<int>>{{0x90, 24, 64}}));
    // Moved off the range: not played, and its note-off sends nothing.
    InputRouter router;
    Recorded out;
    // Note 10 at transpose 0 would be 10 - 36 = -26, below any MIDI note, so neither message
    // reaches the output.
    const unsigned char on[] = {0x90, 10, 64};
    const unsigned char off[] = {0x80, 10, 64};
    router.Play(ClassifyInput(on, 3), 0, out);
    router.Play(ClassifyInput(off, 3), 0, out);
    EXPECT_TRUE(out.sent.empty());
}

TEST(InputFilter, NoteOffReachesTheNoteItsNoteOnSoundedAfterTheSliderMoved) {
    InputRouter router;
    Recorded out;
    const unsigned char on[] = {0x90, 60, 64};
    const unsigned char zeroVelocity[] = {0x90, 60, 0};
    // At 40, four above the origin, 60 sounds as 64. The zero-velocity note-on, played at 30, is
    // taken as a note-off and still stops 64 (not 54), sent as 0x80 with velocity 0.
    router.Play(ClassifyInput(on, 3), 40, out);
    router.Play(ClassifyInput(zeroVelocity, 3), 30, out);
    EXPECT_EQ(out.sent, (std::vector<std::vector<int>>{{0x90, 64, 64}, {0x80, 64, 0}}));
    EXPECT_FALSE(router.HoldsAnything());
}

TEST(InputFilter, ReleaseLetsGoOfHeldNotesAndPedalsOnly) {
    InputRouter router;
    Recorded out;
    // Held at the end: keys 60 and 72, sustain and sostenuto. 64 was let go, the soft pedal went
    // back to 0, and modulation is not let go. Release stops the keys first, then sets each held
    // pedal to 0.
    const std::vector<std::vector<unsigned char>> played = {
        {0x90, 60, 64}, {0x90, 64, 64}, {0x80, 64, 0}, {0xB0, 64, 127}, {0xB0, 66, 127},
        {0xB0, 67, 127}, {0xB0, 67, 0}, {0xB0, 1, 90}, {0x90, 72, 50}};
    for (const auto& bytes : played) router.Play(ClassifyInput(bytes.data(), bytes.size()), InputTransposeOrigin, out);
    // Cleared so only what Release sends is compared.
    out.sent.clear();
    router.Release(out);
    EXPECT_EQ(out.sent, (std::vector<std::vector<int>>{{0x80, 60, 0}, {0x80, 72, 0}, {0xB0, 64, 0}, {0xB0, 66, 0}}));
    EXPECT_FALSE(router.HoldsAnything());
    // A key released after that has nothing left to silence.
    out.sent.clear();
    const unsigned char off[] = {0x80, 60, 0};
    router.Play(ClassifyInput(off, 3), InputTransposeOrigin, out);
    EXPECT_TRUE(out.sent.empty());
}

TEST(InputFilter, ASecondNoteOnOfAHeldKeyStopsItsFirstSound) {
    InputRouter router;
    Recorded out;
    const unsigned char on[] = {0x90, 60, 64};
    router.Play(ClassifyInput(on, 3), 40, out);
    // The second note-on of key 60, at 36, first stops the 64 its first one sounded, then sounds
    // 60, so Release has only 60 to stop.
    router.Play(ClassifyInput(on, 3), 36, out);
    router.Release(out);
    EXPECT_EQ(out.sent, (std::vector<std::vector<int>>{{0x90, 64, 64}, {0x80, 64, 0}, {0x90, 60, 64}, {0x80, 60, 0}}));
}

} // namespace
