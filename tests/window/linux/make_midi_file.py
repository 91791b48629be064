#!/usr/bin/env python3
"""Writes a format 1 MIDI file with mido: a tempo track that changes tempo,
notes on channels 1 and 10 in two tracks, a SysEx and a text event that must
not reach the device."""
import sys

import mido

midi = mido.MidiFile(type=1, ticks_per_beat=480)
tempo = mido.MidiTrack()
tempo.append(mido.MetaMessage("set_tempo", tempo=500000, time=0))
tempo.append(mido.MetaMessage("set_tempo", tempo=250000, time=960))
notes = mido.MidiTrack()
notes.append(mido.Message("program_change", channel=0, program=5, time=0))
notes.append(mido.Message("sysex", data=[0x7E, 0x7F, 0x09, 0x01], time=0))
for i in range(12):
    notes.append(mido.Message("note_on", channel=0, note=60 + i, velocity=90, time=0 if i == 0 else 120))
    notes.append(mido.Message("note_off", channel=0, note=60 + i, velocity=0, time=120))
drums = mido.MidiTrack()
drums.append(mido.MetaMessage("text", text="drums", time=0))
for i in range(6):
    drums.append(mido.Message("note_on", channel=9, note=36, velocity=100, time=0 if i == 0 else 400))
    drums.append(mido.Message("note_on", channel=9, note=36, velocity=0, time=80))
drums.append(mido.Message("control_change", channel=9, control=7, value=100, time=10))
midi.tracks += [tempo, notes, drums]
midi.save(sys.argv[1])
