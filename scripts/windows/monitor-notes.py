"""Checks a recording of a sink's monitor (raw s16le mono, 48 kHz): the
sounds in it, in order, must be the given pitches, each loud enough, with at
least 4 s of silence between them. Prints each sound's start, level and pitch.
    monitor-notes.py RECORDING HZ...
"""
import array
import math
import sys

RATE = 48000
WINDOW = RATE // 100  # 10 ms
LOUD = 0.01  # RMS, of full scale: about -40 dBFS
QUIET_GAP = 4.0  # seconds


def pitch(samples):
    """The fundamental by autocorrelation: the shortest lag whose
    normalised correlation comes within 10 % of the best (not its octave)."""
    n = len(samples) - RATE // 80
    energy = sum(x * x for x in samples[:n]) or 1.0
    scores = {}
    for lag in range(RATE // 1000, RATE // 80):
        scores[lag] = sum(samples[i] * samples[i + lag] for i in range(0, n, 2)) * 2 / energy
    best = max(scores.values())
    for lag in sorted(scores):
        if scores[lag] >= 0.9 * best and (lag + 1 not in scores or scores[lag] >= scores[lag + 1]):
            return RATE / lag
    return 0.0


def main():
    data = array.array("h")
    with open(sys.argv[1], "rb") as f:
        data.frombytes(f.read())
    wanted = [float(x) for x in sys.argv[2:]]
    samples = [x / 32768.0 for x in data]
    sounds = []  # (start index, peak RMS)
    quiet_since = 0
    for start in range(0, len(samples) - WINDOW, WINDOW):
        block = samples[start:start + WINDOW]
        rms = math.sqrt(sum(x * x for x in block) / WINDOW)
        if rms >= LOUD:
            if not sounds or (start - quiet_since) / RATE >= QUIET_GAP and quiet_since > sounds[-1][0]:
                sounds.append([start, rms])
            sounds[-1][1] = max(sounds[-1][1], rms)
            quiet_since = start + WINDOW
    ok = len(sounds) == len(wanted)
    for (start, rms), hz in zip(sounds, wanted):
        heard = pitch(samples[start + RATE // 10:start + RATE // 10 + 4096])
        good = abs(heard - hz) / hz < 0.03
        ok = ok and good
        print(f"  sound at {start / RATE:.2f} s: {20 * math.log10(rms):.1f} dBFS RMS, {heard:.1f} Hz "
              f"(want {hz:.1f} Hz){'' if good else '  <- wrong'}")
    if len(sounds) != len(wanted):
        print(f"FAIL: heard {len(sounds)} sounds separated by {QUIET_GAP} s of silence, want {len(wanted)}")
    print("  ok: the notes are heard at the monitor, apart by the silence" if ok else "FAIL: see above")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
