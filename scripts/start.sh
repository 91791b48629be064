#!/usr/bin/env bash
# Installs what is missing, builds the piano and starts it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh" "$root/build" -DTONWICK_BENCHMARKS=OFF
exec "$root/build/bin/tonwick"
