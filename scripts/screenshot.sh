#!/usr/bin/env bash
# Takes the README's pictures of the main window, shown on a virtual X display:
# the window, and the window with its device list and its instrument list open.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh" "$root/build" -DTONWICK_BENCHMARKS=OFF
mkdir -p "$root/docs"
export JACK_NO_START_SERVER=1
# shot OUTPUT.png [LIST]; a lower screen keeps a long open list short.
shot() {
  xvfb-run -a -s "-screen 0 1024x${height:-768}x24" "$root/build/bin/tonwick-screenshot" "$@"
}
shot "$root/docs/screenshot.png"

# The open device list shows two MIDI ports of a private JACK server beside
# the built-in synthesizer.
export JACK_DEFAULT_SERVER="tonwick-screenshot-$$"
jackd -n "$JACK_DEFAULT_SERVER" -r -t 5000 -d dummy -r 48000 -p 256 >/dev/null 2>&1 &
pids=("$!")
trap 'kill "${pids[@]}" 2>/dev/null || true' EXIT
jack_wait -w -t 10 >/dev/null 2>&1
for client in "External synth" "MIDI monitor"; do
  jack_midi_dump "$client" >/dev/null 2>&1 &
  pids+=("$!")
done
sleep 1
shot "$root/docs/device-list.png" ComDevies
height=440 shot "$root/docs/instrument-list.png" ComSounds
echo "Saved $root/docs/screenshot.png, device-list.png and instrument-list.png"
