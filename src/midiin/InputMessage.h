#pragma once

#include <cstddef>
#include <cstdint>

// What one message of a MIDI input asks of the piano's channel. Everything
// the instrument list decides (program change, bank select), System
// Exclusive, real-time and whatever is malformed comes out as Ignored.
enum class InputKind { Ignored, NoteOn, NoteOff, Pedal, Controller, PitchBend, ChannelPressure };

struct InputMessage {
    InputKind kind = InputKind::Ignored;
    std::uint8_t data1 = 0;
    std::uint8_t data2 = 0;
};

// Reads one message as an input delivers it (whole, with its status byte;
// inputs never hand over running status). Any channel is taken: keyboards
// send on the channel they are set to, the program plays on channel 0.
InputMessage ClassifyInput(const unsigned char* bytes, std::size_t size);
