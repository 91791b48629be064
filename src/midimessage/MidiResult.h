#pragma once

#include <cstdint>

// Result codes of the MIDI platform. They keep the numbers of the Windows
// multimedia API so that a winmm backend passes its results straight through.
using MidiResult = std::uint32_t;

namespace midi_result {
constexpr MidiResult NoError = 0;           // MMSYSERR_NOERROR
constexpr MidiResult Error = 1;             // MMSYSERR_ERROR: unspecified error
constexpr MidiResult BadDeviceId = 2;       // MMSYSERR_BADDEVICEID
constexpr MidiResult Allocated = 4;         // MMSYSERR_ALLOCATED: device already in use
constexpr MidiResult InvalidHandle = 5;     // MMSYSERR_INVALHANDLE
constexpr MidiResult NoDriver = 6;          // MMSYSERR_NODRIVER
constexpr MidiResult NoMemory = 7;          // MMSYSERR_NOMEM
constexpr MidiResult InvalidParameter = 11; // MMSYSERR_INVALPARAM
} // namespace midi_result
