#!/usr/bin/env bash
# Installs what is missing, builds and runs every test, then builds and runs
# the whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer,
# and the two-thread parts under ThreadSanitizer.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/setup.sh"

export QT_QPA_PLATFORM=offscreen
export JACK_NO_START_SERVER=1

bash "$root/scripts/build.sh" "$root/build" -DTONWICK_BENCHMARKS=ON
ctest --test-dir "$root/build" --output-on-failure --timeout 300

export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
bash "$root/scripts/build.sh" "$root/build-sanitize" -DTONWICK_SANITIZE=ON -DTONWICK_BENCHMARKS=OFF
ctest --test-dir "$root/build-sanitize" --output-on-failure --timeout 600
# The song clock and what it shares with the window's thread, under ThreadSanitizer.
bash "$root/scripts/test-tsan.sh"
bash "$root/scripts/fuzz.sh" 60
bash "$root/scripts/test-windows.sh"
# The Debian package: lint, metadata, and a clean Debian 12 install (root).
bash "$root/scripts/test-package.sh"
