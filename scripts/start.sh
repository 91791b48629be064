#!/usr/bin/env bash
# The quick start: installs what building and running the piano needs (only
# what is missing; sudo is asked for that alone), builds the program alone in
# this tree and starts it as whoever runs this, on their display and sound
# server. Arguments go to the program (e.g. --lang en).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build"

if ((EUID == 0)); then
  echo "Running as root: $build will belong to root, and the piano runs as root, which finds a" \
    "desktop's display and sound server (PulseAudio, PipeWire) only if DISPLAY and XDG_RUNTIME_DIR" \
    "lead to them. Run it as yourself instead: sudo is asked for only to install packages." >&2
fi
for made in "$build" "$build/CMakeCache.txt"; do
  if [[ -e "$made" && ! -w "$made" ]]; then
    echo "$made belongs to $(stat -c %U "$made") (from a run as root?): remove the folder" \
      "(sudo rm -rf '$build') and run this again." >&2
    exit 1
  fi
done

bash "$root/scripts/setup.sh" run
bash "$root/scripts/build.sh" "$build" -DTONWICK_PROGRAM_ONLY=ON
exec "$build/bin/tonwick" "$@"
