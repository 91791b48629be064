#!/usr/bin/env bash
# The parts that run on two threads (the song clock, the striking state,
# MidiOut and the platforms below it) under ThreadSanitizer: the tests that
# need no display, no sound server and no Wine.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
dir="${1:-$root/build-tsan}"

source "$root/scripts/lib/sanitizer-env.sh"
use_thread_sanitizer
export JACK_NO_START_SERVER=1

cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTONWICK_SANITIZE_THREAD=ON \
  -DTONWICK_WINDOW=OFF -DTONWICK_BENCHMARKS=OFF
cmake --build "$dir" --parallel "$(nproc)" --target clock_tests performance_tests midi_out_tests
ctest --test-dir "$dir" --output-on-failure --timeout 300 -R '^(clock|performance)\.|^(MidiOut|DeferredMidiPlatform)'
