#!/usr/bin/env bash
# Takes the README's picture of the main window, shown on a virtual X display.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh" "$root/build" -DTONWICK_BENCHMARKS=OFF
mkdir -p "$root/docs"
JACK_NO_START_SERVER=1 xvfb-run -a -s "-screen 0 1024x768x24" \
  "$root/build/bin/tonwick-screenshot" "$root/docs/screenshot.png"
echo "Saved $root/docs/screenshot.png"
