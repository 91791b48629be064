#!/usr/bin/env bash
# The sanitizer pass: builds the program and the tests with AddressSanitizer
# and UndefinedBehaviorSanitizer into build-sanitize/ and runs every test.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/lib/sanitizer-env.sh"
use_address_sanitizer
export QT_QPA_PLATFORM=offscreen
export JACK_NO_START_SERVER=1
bash "$root/scripts/build.sh" "$root/build-sanitize" -DTONWICK_SANITIZE=ON -DTONWICK_PROGRAM_ONLY=OFF -DTONWICK_BENCHMARKS=OFF
ctest --test-dir "$root/build-sanitize" --output-on-failure --timeout 600
