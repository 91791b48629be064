#pragma once

#include "InputMessage.h"

#include <array>
#include <bitset>
#include <cstdint>

// Where an input's messages go: the chosen output, on channel 0.
class InputSink {
public:
    virtual ~InputSink() = default;
    virtual void Send(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) = 0;
};

// The keyboard transposition at which an input plays its notes as played:
// the slider's start, where the board's key 24 is middle C.
constexpr int InputTransposeOrigin = 36;

// One input's notes and pedals as they pass to the output: what it holds,
// so that a note-off reaches the note its note-on sounded (also after the
// slider moved) and a release lets go of all of it. Not thread-safe: the
// caller holds the striking lock.
class InputRouter {
public:
    InputRouter() { sentNote.fill(-1); }

    // `transpose` is the slider's value; notes move by its distance from
    // InputTransposeOrigin and those moved out of 0-127 are not played.
    void Play(const InputMessage& message, int transpose, InputSink& out);

    // Note-offs for the notes it holds, its pedals up.
    void Release(InputSink& out);

    bool HoldsAnything() const;

private:
    std::array<std::int16_t, 128> sentNote{};
    std::bitset<128> pedalsDown;
};
