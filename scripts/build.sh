#!/usr/bin/env bash
# Configures and builds into the given directory: build.sh DIR [cmake options...]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
dir="$1"
shift
cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTONWICK_LINE_TABLES_ONLY=ON "$@"
cmake --build "$dir" --parallel "$(nproc)"
