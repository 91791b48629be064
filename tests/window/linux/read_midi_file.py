#!/usr/bin/env python3
"""Prints a MIDI file as an independent reader (mido) sees it: a header line,
then one line per channel message, "status data1 data2 microseconds"."""
import sys

import mido

midi = mido.MidiFile(sys.argv[1])
print(f"type {midi.type} tracks {len(midi.tracks)} ticks {midi.ticks_per_beat} "
      f"ends {midi.tracks[0][-1].type if midi.tracks[0] else 'none'}")
tempo = 500000
seconds = 0.0
for message in mido.merge_tracks(midi.tracks):
    seconds += mido.tick2second(message.time, midi.ticks_per_beat, tempo)
    if message.type == "set_tempo":
        tempo = message.tempo
    if message.is_meta or message.type == "sysex":
        continue
    data = message.bytes() + [0, 0]
    print(data[0], data[1], data[2], round(seconds * 1e6))
