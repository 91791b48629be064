#!/usr/bin/env bash
# The quick start: installs what building and running the piano needs (only
# what is missing), builds the program alone and starts it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/setup.sh" run
bash "$root/scripts/build.sh" "$root/build" -DTONWICK_PROGRAM_ONLY=ON
exec "$root/build/bin/tonwick"
