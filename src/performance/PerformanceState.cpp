#include "PerformanceState.h"

namespace {

constexpr std::int16_t Channel = 0;
constexpr std::int16_t NoNote = -1;

std::int16_t NoteOf(const PerformanceState& state, std::int16_t key) {
    return static_cast<std::int16_t>(key + state.Transpose);
}

// A note number is one sound on the channel, whichever slot struck it, so
// silencing it must be forgotten by every slot that was sounding it.
void ForgetNote(PerformanceState& state, std::int16_t note) {
    for (std::int16_t& sounding : state.SoundingNote)
        if (sounding == note) sounding = NoNote;
}

void SendNoteOff(PerformanceState& state, NoteOutput& out, std::int16_t note) {
    out.NoteOff(Channel, note);
    ForgetNote(state, note);
}

// Both slots follow one rule: the same key again is ignored until a restrike
// is allowed; otherwise the slot's previous note stops before the new one
// starts. The typed slot's key 0 means silence: the previous note stops and
// nothing new sounds.
void Strike(PerformanceState& state, NoteOutput& out, int slot, std::int16_t key, bool zeroIsSilence) {
    if (state.LastKey[slot] == key && !state.RestrikeAllowed) return;

    // The note-off goes to the note this slot really sounded, even if the
    // transpose has moved since. With nothing sounding (start-up, after a
    // mute or a silent strike) it goes where the last key lies now.
    const std::int16_t sounding = state.SoundingNote[slot];
    SendNoteOff(state, out, sounding != NoNote ? sounding : NoteOf(state, state.LastKey[slot]));

    if (!(zeroIsSilence && key == 0)) {
        const std::int16_t note = NoteOf(state, key);
        out.NoteOn(Channel, note, state.Velocity);
        // A note-on with velocity 0 is a note-off to the receiver.
        if (state.Velocity > 0)
            state.SoundingNote[slot] = note;
        else
            ForgetNote(state, note);
    }

    state.LastKey[slot] = key;
    state.RestrikeAllowed = false;
}

} // namespace

void StrikePointerKey(PerformanceState& state, NoteOutput& out, std::int16_t key) {
    Strike(state, out, PointerSlot, key, false);
}

void StrikeTypedKey(PerformanceState& state, NoteOutput& out, std::int16_t key) {
    Strike(state, out, TypedSlot, key, true);
}

void MuteAllKeys(PerformanceState& state, NoteOutput& out) {
    for (std::int16_t key = 0; key < KeyCount; ++key)
        out.NoteOff(Channel, NoteOf(state, key));

    // A note struck before the transpose moved may lie outside the keys just
    // silenced; it gets its own note-off.
    const std::int16_t lowest = NoteOf(state, 0);
    const std::int16_t highest = NoteOf(state, KeyCount - 1);
    for (std::int16_t& sounding : state.SoundingNote) {
        if (sounding == NoNote) continue;
        if (sounding < lowest || sounding > highest)
            SendNoteOff(state, out, sounding);
        else
            sounding = NoNote;
    }
}

void PollButton(PerformanceState& state, bool down) {
    state.RestrikeAllowed = !down;
}

void AllowRestrike(PerformanceState& state) {
    state.RestrikeAllowed = true;
}

void SetTranspose(PerformanceState& state, std::int16_t value) {
    state.Transpose = value;
}

void SetVelocity(PerformanceState& state, std::int16_t value) {
    state.Velocity = value;
}
