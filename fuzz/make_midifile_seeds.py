#!/usr/bin/env python3
"""Writes the MIDI file reader's seed corpus (corpus/midifile/): small files
of each kind the reader meets, good and bad. Run from fuzz/."""
import struct


def vlq(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.insert(0, (n & 0x7F) | 0x80)
        n >>= 7
    return bytes(out)


def hdr(fmt, ntr, div):
    return b"MThd" + struct.pack(">IHHH", 6, fmt, ntr, div)


def trk(body):
    return b"MTrk" + struct.pack(">I", len(body)) + body


eot = b"\x00\xFF\x2F\x00"
seeds = {
    "format0-running-status": hdr(0, 1, 96) + trk(
        b"\x00\xFF\x51\x03\x07\xA1\x20\x00\x90\x3C\x40\x30\x3E\x40\x30\x3C\x00\x30\x3E\x00"
        + b"\x00\xC1\x05\x00\xE1\x00\x40" + eot),
    "format1-tempo-changes": hdr(1, 3, 480)
    + trk(b"\x00\xFF\x51\x03\x07\xA1\x20" + vlq(960) + b"\xFF\x51\x03\x03\xD0\x90" + eot)
    + trk(b"\x00\x92\x40\x50" + vlq(1920) + b"\x82\x40\x00" + eot)
    + trk(b"\x00\xF0\x03\x7E\x7F\xF7" + b"\x00\xFF\x03\x04name" + vlq(480) + b"\x99\x24\x64\x00\x24\x00" + eot),
    "smpte": hdr(0, 1, ((256 - 25) << 8) | 40) + trk(b"\x00\x90\x40\x40" + vlq(1000) + b"\x80\x40\x00" + eot),
    "truncated": (hdr(0, 1, 96) + trk(b"\x00\x90\x40\x40" + eot))[:-5],
    "zero-tempo": hdr(0, 1, 96) + trk(b"\x00\xFF\x51\x03\x00\x00\x00\x00\x90\x40\x40" + eot),
    "huge-delta": hdr(0, 1, 1) + trk(b"\x00\xFF\x51\x03\xFF\xFF\xFF\xFF\xFF\xFF\x7F\x90\x40\x40" + eot),
    "not-midi": b"RIFF\x00\x00\x00\x00WAVEfmt ",
    "unknown-chunk": hdr(0, 1, 96) + b"XFIH" + struct.pack(">I", 3) + b"abc"
    + trk(b"\x00\x90\x40\x40\x60\x80\x40\x00"),
}
for name, data in seeds.items():
    with open("corpus/midifile/" + name, "wb") as f:
        f.write(data)
