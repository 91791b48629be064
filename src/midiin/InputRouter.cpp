/*
 * Passes an input's messages to the sink while remembering, for each played key, the shifted note
 * it sounded and which pedals are down. Because of that record, note-offs, a repeated note-on and
 * Release reach exactly the notes and pedals that were sent.
 */
#include "InputRouter.h"

namespace {

constexpr std::uint8_t NoteOff = 0x80;
constexpr std::uint8_t NoteOn = 0x90;
constexpr std::uint8_t ControlChange = 0xB0;
constexpr std::uint8_t ChannelPressure = 0xD0;
constexpr std::uint8_t PitchBend = 0xE0;
constexpr std::uint8_t PedalDownFrom = 64;

} // namespace

void InputRouter::Play(const InputMessage& m, int transpose, InputSink& out) {
    switch (m.kind) {
    case InputKind::NoteOn: {
        // For example, key 60 with transpose 38 sounds 60+38-36 = 62, and with transpose 36 it
        // sounds as played.
        const int note = m.data1 + transpose - InputTransposeOrigin;
        // A second note-on of a held key: its first sound stops first, so
        // one note-off later silences it.
        if (sentNote[m.data1] >= 0) out.Send(NoteOff, static_cast<std::uint8_t>(sentNote[m.data1]), 0);
        sentNote[m.data1] = -1;
        // A note shifted outside 0-127 is not sent and the key stays unheld, so its later note-off
        // sends nothing.
        if (note < 0 || note > 127) return;
        out.Send(NoteOn, static_cast<std::uint8_t>(note), m.data2);
        sentNote[m.data1] = static_cast<std::int16_t>(note);
        return;
    }
    case InputKind::NoteOff:
        // A key it does not hold (released by Power or a device change, or
        // moved off the range) has nothing left to silence.
        if (sentNote[m.data1] < 0) return;
        // The note-off goes to the note remembered at note-on, not one worked out from today's
        // transposition. A key held while the slider moves is therefore still silenced.
        out.Send(NoteOff, static_cast<std::uint8_t>(sentNote[m.data1]), m.data2);
        sentNote[m.data1] = -1;
        return;
    case InputKind::Pedal:
        // A pedal counts as down from value 64 up; only pedals counted down are lifted by Release.
        pedalsDown.set(m.data1, m.data2 >= PedalDownFrom);
        out.Send(ControlChange, m.data1, m.data2);
        return;
    case InputKind::Controller:
        out.Send(ControlChange, m.data1, m.data2);
        return;
    case InputKind::PitchBend:
        out.Send(PitchBend, m.data1, m.data2);
        return;
    case InputKind::ChannelPressure:
        out.Send(ChannelPressure, m.data1, 0);
        return;
    case InputKind::Ignored:
        return;
    }
}

void InputRouter::Release(InputSink& out) {
    for (std::int16_t& note : sentNote) {
        if (note < 0) continue;
        out.Send(NoteOff, static_cast<std::uint8_t>(note), 0);
        note = -1;
    }
    for (std::size_t pedal = 0; pedal < pedalsDown.size(); ++pedal) {
        if (!pedalsDown.test(pedal)) continue;
        // Value 0 lifts the pedal; pedals that were never pressed get nothing.
        out.Send(ControlChange, static_cast<std::uint8_t>(pedal), 0);
    }
    pedalsDown.reset();
}

bool InputRouter::HoldsAnything() const {
    if (pedalsDown.any()) return true;
    for (std::int16_t note : sentNote)
        if (note >= 0) return true;
    return false;
}
