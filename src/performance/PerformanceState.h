#pragma once

#include "NoteOutput.h"

#include <array>
#include <cstdint>

// Slot 0 is the pointer (and the song player), slot 1 the computer keyboard.
constexpr int PointerSlot = 0;
constexpr int TypedSlot = 1;
constexpr std::int16_t KeyCount = 65;

// The keyboard's state and the striking rules that change it. Its fields
// change only through the operations below, so a slot's note-off always
// reaches the note it sounded and every sounding note is known.
class PerformanceState {
public:
    void StrikePointerKey(NoteOutput& out, std::int16_t key);
    void StrikeTypedKey(NoteOutput& out, std::int16_t key);
    void MuteAllKeys(NoteOutput& out);
    void PollButton(bool down);
    void AllowRestrike();
    void SetTranspose(std::int16_t value);
    void SetVelocity(std::int16_t value);

    std::int16_t Transpose() const { return transpose; }
    std::int16_t Velocity() const { return velocity; }
    std::int16_t LastKey(int slot) const { return lastKey[static_cast<std::size_t>(slot)]; }
    bool RestrikeAllowed() const { return restrikeAllowed; }
    // The note a slot sounds now, or -1.
    std::int16_t SoundingNote(int slot) const { return soundingNote[static_cast<std::size_t>(slot)]; }

private:
    void Strike(NoteOutput& out, int slot, std::int16_t key, bool zeroIsSilence);
    void SendNoteOff(NoteOutput& out, std::int16_t note);
    void ForgetNote(std::int16_t note);
    std::int16_t NoteOf(std::int16_t key) const { return static_cast<std::int16_t>(key + transpose); }

    std::int16_t transpose = 0;
    std::int16_t velocity = 0;
    std::array<std::int16_t, 2> lastKey{0, 0};
    bool restrikeAllowed = false;
    // The note number each slot last sounded, so that its note-off reaches
    // that note even after the transpose has moved; -1 when nothing sounds.
    std::array<std::int16_t, 2> soundingNote{-1, -1};
};
