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

cmake -S "$root" -B "$build" -DTONWICK_BENCHMARKS=ON >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target tonwick_soak

export QT_QPA_PLATFORM=offscreen
export JACK_NO_START_SERVER=1
export JACK_DEFAULT_SERVER="tonwick-soak-$$"
log="$(mktemp)"
jackd -n "$JACK_DEFAULT_SERVER" -r -t 5000 -d dummy -r 48000 -p 256 >"$log" 2>&1 &
jack=$!
trap 'kill "$jack" 2>/dev/null; wait "$jack" 2>/dev/null; rm -f "$log"' EXIT
if [[ "$(jack_wait -w -t 10 -s "$JACK_DEFAULT_SERVER" 2>/dev/null)" != "server is available" ]]; then
  echo "jackd did not start:" >&2
  cat "$log" >&2
  exit 1
fi

"$build/bin/tonwick_soak" "$songs" "$tick"
