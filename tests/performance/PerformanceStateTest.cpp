/*
 * Drives PerformanceState directly from tables of steps, each an operation, one argument and the
 * note messages it must send, checked after every step. The state has two slots, pointer and
 * typed, each with a last key and a sounding note, and one restrike allowance that both share;
 * striking the same key again sounds only once a button poll finds the button up or AllowRestrike
 * grants it. Notes are key plus transpose, 36 here, at velocity 90. Further tests cover typed key
 * 0, muting every key, and note-offs that must reach notes sounded under an earlier transpose.
 */
#include "PerformanceState.h"
#include "PerformanceTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr int T = 36;
constexpr int V = 90;

enum class Op { Pointer, Typed, Poll, Allow, Transpose, Velocity, Mute };

struct Step {
    Op op;
    int arg;
    std::vector<NoteMessage> expected;
};

void Apply(PerformanceState& state, RecordingOutput& out, Op op, int arg) {
    // Every argument is narrowed to int16 for the setters and strikes; Poll reads arg itself as a
    // flag, nonzero meaning down.
    const auto value = static_cast<std::int16_t>(arg);
    switch (op) {
    case Op::Pointer: state.StrikePointerKey(out, value); break;
    case Op::Typed: state.StrikeTypedKey(out, value); break;
    case Op::Poll: state.PollButton(arg != 0); break;
    case Op::Allow: state.AllowRestrike(); break;
    case Op::Transpose: state.SetTranspose(value); break;
    case Op::Velocity: state.SetVelocity(value); break;
    case Op::Mute: state.MuteAllKeys(out); break;
    }
}

// Plays the steps one by one, checking what each one sent.
void RunSteps(PerformanceState& state, RecordingOutput& out, const std::vector<Step>& steps) {
    for (std::size_t i = 0; i < steps.size(); ++i) {
        Apply(state, out, steps[i].op, steps[i].arg);
        // Take empties the recorder, so each step is compared with only its own output; the index
        // in the message locates a failing step.
        EXPECT_EQ(out.Take(), steps[i].expected) << "step " << i;
    }
}

// Every test starts here: transpose 36, velocity 90, no key struck yet.
PerformanceState Started() {
    PerformanceState state;
    state.SetTranspose(T);
    state.SetVelocity(V);
    return state;
}

// Arguments to Op::Poll: the button held down or up.
constexpr int Down = 1;
constexpr int Up = 0;

TEST(StrikeTest, SameKeyStrikesAgainOnlyAfterAPollFindsTheButtonUp) {
    PerformanceState state = Started();
    RecordingOutput out;
    RunSteps(state, out, {
        // The first strike turns off key 0 before sounding.
        {Op::Pointer, 24, {Off(T), On(24 + T, V)}},
        // Moving over key 24 with the button held sounds it once.
        {Op::Poll, Down, {}},
        {Op::Pointer, 24, {}},
        {Op::Poll, Down, {}},
        {Op::Pointer, 24, {}},
        // Releasing sends nothing; a poll finding the button up allows a restrike.
        {Op::Poll, Up, {}},
        {Op::Pointer, 24, {Off(24 + T), On(24 + T, V)}},
        // Pressed again before any poll found the button up: ignored.
        {Op::Pointer, 24, {}},
        // Another key always sounds, the previous note stopping first.
        {Op::Pointer, 25, {Off(24 + T), On(25 + T, V)}},
        {Op::Pointer, 24, {Off(25 + T), On(24 + T, V)}},
    });
    // After the steps the pointer slot last struck 24, and the allowance is spent.
    EXPECT_EQ(state.LastKey(PointerSlot), 24);
    EXPECT_FALSE(state.RestrikeAllowed());
}

TEST(StrikeTest, OneRestrikeAllowanceIsSharedByBothSlots) {
    PerformanceState state = Started();
    RecordingOutput out;
    RunSteps(state, out, {
        {Op::Pointer, 24, {Off(T), On(24 + T, V)}},
        {Op::Typed, 30, {Off(T), On(30 + T, V)}},
        {Op::Allow, 0, {}},
        // The typed strike uses up the allowance the pointer would have had.
        {Op::Typed, 31, {Off(30 + T), On(31 + T, V)}},
        {Op::Pointer, 24, {}},
        {Op::Typed, 31, {}},
        {Op::Poll, Up, {}},
        {Op::Typed, 31, {Off(31 + T), On(31 + T, V)}},
    });
}

struct TypedZeroCase {
    const char* name;
    std::vector<Step> setup;
    std::vector<NoteMessage> expected;
};

TEST(StrikeTest, TypedZeroStopsTheSoundingNoteAndSoundsNothing) {
    // With key 0 still the last key, an allowance makes zero send Off(T), the note of key 0, while
    // with nothing struck and no allowance it sends nothing.
    const std::vector<TypedZeroCase> cases = {
        {"nothing struck yet", {}, {}},
        {"key 17 sounding", {{Op::Typed, 17, {Off(T), On(17 + T, V)}}}, {Off(17 + T)}},
        {"key 17 sounding, restrike allowed", {{Op::Typed, 17, {Off(T), On(17 + T, V)}}, {Op::Allow, 0, {}}},
         {Off(17 + T)}},
        {"zero again after an allowance", {{Op::Allow, 0, {}}}, {Off(T)}},
    };
    for (const TypedZeroCase& c : cases) {
        SCOPED_TRACE(c.name);
        PerformanceState state = Started();
        RecordingOutput out;
        RunSteps(state, out, c.setup);
        state.StrikeTypedKey(out, 0);
        EXPECT_EQ(out.Take(), c.expected);
        // Whatever the setup, zero ends with last key 0, no sounding note and the allowance spent.
        EXPECT_EQ(state.LastKey(TypedSlot), 0);
        EXPECT_EQ(state.SoundingNote(TypedSlot), -1);
        EXPECT_FALSE(state.RestrikeAllowed());
    }
}

TEST(StrikeTest, PointerAndTypedNotesSoundTogether) {
    PerformanceState state = Started();
    RecordingOutput out;
    RunSteps(state, out, {
        {Op::Pointer, 10, {Off(T), On(10 + T, V)}},
        {Op::Typed, 20, {Off(T), On(20 + T, V)}},
        // Each slot stops only its own note.
        {Op::Pointer, 11, {Off(10 + T), On(11 + T, V)}},
        {Op::Typed, 21, {Off(20 + T), On(21 + T, V)}},
    });
    EXPECT_EQ(state.SoundingNote(PointerSlot), 11 + T);
    EXPECT_EQ(state.SoundingNote(TypedSlot), 21 + T);
}

TEST(StrikeTest, VelocityGoesIntoEveryNoteOn) {
    // 0, 1 and 127 are the ends of the MIDI velocity range; transpose stays 0 here, so each note
    // equals its key.
    for (const int velocity : {0, 1, 127}) {
        SCOPED_TRACE(velocity);
        PerformanceState state;
        state.SetVelocity(static_cast<std::int16_t>(velocity));
        RecordingOutput out;
        RunSteps(state, out, {
            {Op::Pointer, 5, {Off(0), On(5, velocity)}},
            {Op::Typed, 6, {Off(0), On(6, velocity)}},
        });
    }
}

TEST(StrikeTest, MuteAllTurnsOffEveryKeyAtTheCurrentTranspose) {
    PerformanceState state = Started();
    RecordingOutput out;
    state.StrikePointerKey(out, 10);
    state.StrikeTypedKey(out, 20);
    state.PollButton(false);
    out.Take();

    state.MuteAllKeys(out);

    std::vector<NoteMessage> expected;
    // Notes 36 to 100 are keys 0 to 64 at transpose 36, 65 notes, one per key.
    for (int note = 36; note <= 100; ++note) expected.push_back(Off(note));
    EXPECT_EQ(out.Take(), expected);
    EXPECT_EQ(state.LastKey(PointerSlot), 10);
    EXPECT_EQ(state.LastKey(TypedSlot), 20);
    // Muting keeps both last keys and the allowance the poll granted, and only clears the sounding
    // notes.
    EXPECT_TRUE(state.RestrikeAllowed());
    EXPECT_EQ(state.SoundingNote(PointerSlot), -1);
    EXPECT_EQ(state.SoundingNote(TypedSlot), -1);
}

struct MovedTransposeCase {
    const char* name;
    Op strike;
    int firstKey, firstTranspose, secondTranspose, secondKey;
    std::vector<NoteMessage> expected;
};

TEST(StrikeTest, NoteOffReachesTheNoteSoundedBeforeTheTransposeMoved) {
    const std::vector<MovedTransposeCase> cases = {
        {"pointer", Op::Pointer, 10, 36, 40, 12, {Off(46), On(52, V)}},
        {"typed", Op::Typed, 10, 36, 40, 12, {Off(46), On(52, V)}},
        {"typed, transpose down", Op::Typed, 3, 50, 0, 64, {Off(53), On(64, V)}},
        {"typed zero", Op::Typed, 10, 36, 40, 0, {Off(46)}},
        {"same key again after a poll", Op::Pointer, 10, 36, 40, 10, {Off(46), On(50, V)}},
    };
    for (const MovedTransposeCase& c : cases) {
        SCOPED_TRACE(c.name);
        PerformanceState state = Started();
        RecordingOutput out;
        state.SetTranspose(static_cast<std::int16_t>(c.firstTranspose));
        Apply(state, out, c.strike, c.firstKey);
        out.Take();
        state.SetTranspose(static_cast<std::int16_t>(c.secondTranspose));
        // Finding the button up grants the allowance, which the same-key case needs to strike
        // again.
        state.PollButton(false);
        Apply(state, out, c.strike, c.secondKey);
        EXPECT_EQ(out.Take(), c.expected);
    }
}

struct MuteAfterMoveCase {
    const char* name;
    int pointerKey, pointerTranspose, typedKey, typedTranspose, muteTranspose;
    std::vector<NoteMessage> extra;
};

TEST(StrikeTest, MuteAllAlsoStopsSoundingNotesOutsideTheCurrentKeys) {
    const std::vector<MuteAfterMoveCase> cases = {
        {"both outside", 1, 0, 64, 63, 20, {Off(1), Off(127)}},
        {"both inside", 30, 10, 30, 20, 15, {}},
        {"one outside", 5, 0, 40, 20, 10, {Off(5)}},
        {"the same note in both slots", 5, 0, 5, 0, 30, {Off(5)}},
    };
    for (const MuteAfterMoveCase& c : cases) {
        SCOPED_TRACE(c.name);
        PerformanceState state = Started();
        RecordingOutput out;
        state.SetTranspose(static_cast<std::int16_t>(c.pointerTranspose));
        state.StrikePointerKey(out, static_cast<std::int16_t>(c.pointerKey));
        state.SetTranspose(static_cast<std::int16_t>(c.typedTranspose));
        state.StrikeTypedKey(out, static_cast<std::int16_t>(c.typedKey));
        state.SetTranspose(static_cast<std::int16_t>(c.muteTranspose));
        out.Take();

        state.MuteAllKeys(out);

        std::vector<NoteMessage> expected;
        for (int key = 0; key < KeyCount; ++key) expected.push_back(Off(key + c.muteTranspose));
        // Extra offs follow the per-key ones, and a note held by both slots, as in the last case,
        // is sent only once.
        expected.insert(expected.end(), c.extra.begin(), c.extra.end());
        EXPECT_EQ(out.Take(), expected);
        EXPECT_EQ(state.SoundingNote(PointerSlot), -1);
        EXPECT_EQ(state.SoundingNote(TypedSlot), -1);
    }
}

TEST(StrikeTest, ANoteStoppedByTheOtherSlotIsNoLongerCountedAsSounding) {
    PerformanceState state = Started();
    RecordingOutput out;
    // Both slots sound note 40.
    state.SetTranspose(10);
    state.StrikePointerKey(out, 30);
    state.SetTranspose(20);
    state.StrikeTypedKey(out, 20);
    ASSERT_EQ(state.SoundingNote(PointerSlot), 40);
    ASSERT_EQ(state.SoundingNote(TypedSlot), 40);

    // The pointer moving on sends note-off 40, which silences it for both.
    out.Take();
    state.StrikePointerKey(out, 31);
    EXPECT_EQ(out.Take(), (std::vector<NoteMessage>{Off(40), On(51, V)}));
    // Off(40) from the pointer also clears the typed slot, which held the same note.
    EXPECT_EQ(state.SoundingNote(TypedSlot), -1);

    // A note-on with velocity 0 silences the same note in the other slot too.
    state.SetVelocity(0);
    state.SetTranspose(30);
    state.StrikeTypedKey(out, 21);
    // Key 21 at transpose 30 is 51, the pointer's note, and Off(50) is the typed slot's last key
    // 20 at the new transpose, its own note 40 being already cleared; On(51, 0) then counts as
    // stopping 51 for the pointer slot too.
    EXPECT_EQ(out.Take(), (std::vector<NoteMessage>{Off(50), On(51, 0)}));
    EXPECT_EQ(state.SoundingNote(PointerSlot), -1);
    EXPECT_EQ(state.SoundingNote(TypedSlot), -1);
}

} // namespace
