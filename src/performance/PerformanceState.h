#pragma once

#include "NoteOutput.h"

#include <array>
#include <cstdint>

// Slot 0 is the pointer (and the song player), slot 1 the computer keyboard.
constexpr int PointerSlot = 0;
constexpr int TypedSlot = 1;
constexpr std::int16_t KeyCount = 65;

struct PerformanceState {
    std::int16_t Transpose = 0;
    std::int16_t Velocity = 0;
    std::array<std::int16_t, 2> LastKey{0, 0};
    bool RestrikeAllowed = false;
    // The note number each slot last sounded, so that its note-off reaches
    // that note even after the transpose has moved; -1 when nothing sounds.
    std::array<std::int16_t, 2> SoundingNote{-1, -1};
};

void StrikePointerKey(PerformanceState& state, NoteOutput& out, std::int16_t key);
void StrikeTypedKey(PerformanceState& state, NoteOutput& out, std::int16_t key);
void MuteAllKeys(PerformanceState& state, NoteOutput& out);
void PollButton(PerformanceState& state, bool down);
void AllowRestrike(PerformanceState& state);
void SetTranspose(PerformanceState& state, std::int16_t value);
void SetVelocity(PerformanceState& state, std::int16_t value);
