#!/usr/bin/env bash
# The plain pass: builds everything (program, tests, benchmarks) into build/
# and runs every test. Tests that need a JACK or PulseAudio server or an X
# server start their own (tests/README.md).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export QT_QPA_PLATFORM=offscreen
export JACK_NO_START_SERVER=1
bash "$root/scripts/build.sh" "$root/build" -DTONWICK_PROGRAM_ONLY=OFF -DTONWICK_BENCHMARKS=ON
ctest --test-dir "$root/build" --output-on-failure --timeout 300
