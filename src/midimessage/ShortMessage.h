#pragma once

#include <cstdint>

// One packed short message taken apart: status in bits 0-7, data1 in 8-15,
// data2 in 16-23 (the layout MidiPlatform::ShortMessage receives).
struct ShortMessage {
    std::uint8_t status;
    std::uint8_t data1;
    std::uint8_t data2;

    static ShortMessage Unpack(std::uint32_t word) {
        return {static_cast<std::uint8_t>(word & 0xFF), static_cast<std::uint8_t>((word >> 8) & 0xFF),
                static_cast<std::uint8_t>((word >> 16) & 0xFF)};
    }

    std::uint8_t Kind() const { return status & 0xF0; }
    int Channel() const { return status & 0x0F; }
};

// How many bytes a message starting with `status` has on the wire: 2 for
// program change, channel pressure, MTC quarter frame and song select, 3 for
// the other channel messages and song position, 1 for tune request and
// real-time messages. 0 for bytes that cannot start a short message (data
// bytes, SysEx start and end, undefined system bytes).
int ShortMessageLength(std::uint8_t status);
