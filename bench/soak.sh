#!/usr/bin/env bash
# Plays the shipped song in a loop through the window (offscreen) against the
# built-in synthesizer on a dummy JACK server of its own, and prints private
# memory (RssAnon), threads and open files before and after, and the growth
# per song. soak.sh [BUILD_DIR=build] [SONGS=50] [TICK_MS=10]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
songs="${2:-50}"
tick="${3:-10}"

cmake -S "$root" -B "$build" -DTONWICK_PROGRAM_ONLY=OFF -DTONWICK_BENCHMARKS=ON >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target tonwick_soak

export QT_QPA_PLATFORM=offscreen
source "$root/scripts/lib/servers.sh"
trap stop_servers EXIT
start_jackd 256

"$build/bin/tonwick_soak" "$songs" "$tick"
