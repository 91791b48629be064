#include "PerformanceState.h"

namespace {

constexpr std::int16_t Channel = 0;
constexpr std::int16_t NoNote = -1;

} // namespace

// A note number is one sound on the channel, whichever slot struck it, so
// silencing it must be forgotten by every slot that was sounding it.
void PerformanceState::ForgetNote(std::int16_t note) {
    for (std::int16_t& sounding : soundingNote)
        if (sounding == note) sounding = NoNote;
}

void PerformanceState::SendNoteOff(NoteOutput& out, std::int16_t note) {
    out.NoteOff(Channel, note);
    ForgetNote(note);
}

// Both slots follow one rule: the same key again is ignored until a restrike
// is allowed; otherwise the slot's previous note stops before the new one
// starts. The typed slot's key 0 means silence: the previous note stops and
// nothing new sounds.
void PerformanceState::Strike(NoteOutput& out, int slot, std::int16_t key, bool zeroIsSilence) {
    const auto index = static_cast<std::size_t>(slot);
    if (lastKey[index] == key && !restrikeAllowed) return;

    // The note-off goes to the note this slot really sounded, even if the
    // transpose has moved since. With nothing sounding (start-up, after a
    // mute or a silent strike) it goes where the last key lies now.
    const std::int16_t sounding = soundingNote[index];
    SendNoteOff(out, sounding != NoNote ? sounding : NoteOf(lastKey[index]));

    if (!(zeroIsSilence && key == 0)) {
        const std::int16_t note = NoteOf(key);
        out.NoteOn(Channel, note, velocity);
        // A note-on with velocity 0 is a note-off to the receiver.
        if (velocity > 0)
            soundingNote[index] = note;
        else
            ForgetNote(note);
    }

    lastKey[index] = key;
    restrikeAllowed = false;
}

void PerformanceState::StrikePointerKey(NoteOutput& out, std::int16_t key) { Strike(out, PointerSlot, key, false); }

void PerformanceState::StrikeTypedKey(NoteOutput& out, std::int16_t key) { Strike(out, TypedSlot, key, true); }

void PerformanceState::MuteAllKeys(NoteOutput& out) {
    for (std::int16_t key = 0; key < KeyCount; ++key)
        out.NoteOff(Channel, NoteOf(key));

    // A note struck before the transpose moved may lie outside the keys just
    // silenced; it gets its own note-off.
    const std::int16_t lowest = NoteOf(0);
    const std::int16_t highest = NoteOf(KeyCount - 1);
    for (std::int16_t& sounding : soundingNote) {
        if (sounding == NoNote) continue;
        if (sounding < lowest || sounding > highest)
            SendNoteOff(out, sounding);
        else
            sounding = NoNote;
    }
}

void PerformanceState::PollButton(bool down) { restrikeAllowed = !down; }

void PerformanceState::AllowRestrike() { restrikeAllowed = true; }

void PerformanceState::SetTranspose(std::int16_t value) { transpose = value; }

void PerformanceState::SetVelocity(std::int16_t value) { velocity = value; }
