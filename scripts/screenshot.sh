#!/usr/bin/env bash
# Takes the README's pictures of the main window, shown on a virtual X display:
# the window, and the window with its device list and its instrument list open.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/setup.sh" test
bash "$root/scripts/build.sh" "$root/build" -DTONWICK_PROGRAM_ONLY=OFF -DTONWICK_BENCHMARKS=OFF
mkdir -p "$root/docs"
source "$root/scripts/lib/servers.sh"
trap stop_servers EXIT
export JACK_NO_START_SERVER=1
# The README's pictures show the window as written, in Chinese; the tool
# takes the desktop's language (LANG=en_US.UTF-8 build/bin/tonwick-screenshot
# out.png for the English one).
export LC_ALL=C.UTF-8 LANGUAGE=

# shot OUTPUT.png [LIST], each on an X server of its own; a lower screen
# keeps a long open list short.
shot() {
  start_xvfb "1024x${height:-768}"
  "$root/build/bin/tonwick-screenshot" "$@"
  stop_xvfb
}
shot "$root/docs/screenshot.png"

# The open device list shows two MIDI ports of a private JACK server beside
# the built-in synthesizer.
start_jackd 256
for client in "External synth" "MIDI monitor"; do
  jack_midi_dump "$client" >/dev/null 2>&1 &
  server_pids+=("$!")
done
sleep 1
shot "$root/docs/device-list.png" ComDevies
height=440 shot "$root/docs/instrument-list.png" ComSounds
echo "Saved $root/docs/screenshot.png, device-list.png and instrument-list.png"
