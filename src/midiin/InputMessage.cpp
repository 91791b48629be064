/*
 * Turns one raw MIDI message into an InputMessage. Only channel voice messages of the right length
 * with 7-bit data bytes pass, and of control changes only the pedals, modulation and expression.
 * Everything else, program change included, comes back Ignored.
 */
#include "InputMessage.h"

namespace {

constexpr int SustainPedal = 64;
constexpr int SostenutoPedal = 66;
constexpr int SoftPedal = 67;
constexpr int Modulation = 1;
constexpr int Expression = 11;

// The data length comes from the status's high nibble: program change and channel pressure carry
// one data byte, the rest two. For example, 0xD3 gives 2 and 0x93 gives 3.
std::size_t LengthOf(unsigned char status) {
    switch (status & 0xF0) {
    case 0xC0:
    case 0xD0:
        return 2;
    default:
        return 3;
    }
}

} // namespace

InputMessage ClassifyInput(const unsigned char* bytes, std::size_t size) {
    if (size == 0 || bytes[0] < 0x80 || bytes[0] >= 0xF0) return {};
    // A message whose size differs from its status's length, such as a 2-byte note-on, is refused
    // rather than padded.
    if (size != LengthOf(bytes[0])) return {};
    for (std::size_t i = 1; i < size; ++i)
        if (bytes[i] >= 0x80) return {};
    const std::uint8_t data1 = bytes[1];
    const std::uint8_t data2 = size > 2 ? bytes[2] : 0;
    switch (bytes[0] & 0xF0) {
    case 0x80:
        return {InputKind::NoteOff, data1, data2};
    case 0x90:
        // A note-on with velocity 0 counts as a note-off, so 0x90 60 0 releases key 60.
        return {data2 == 0 ? InputKind::NoteOff : InputKind::NoteOn, data1, data2};
    case 0xB0:
        if (data1 == SustainPedal || data1 == SostenutoPedal || data1 == SoftPedal) return {InputKind::Pedal, data1, data2};
        if (data1 == Modulation || data1 == Expression) return {InputKind::Controller, data1, data2};
        return {};
    case 0xD0:
        return {InputKind::ChannelPressure, data1, 0};
    case 0xE0:
        return {InputKind::PitchBend, data1, data2};
    default:
        return {};
    }
}
