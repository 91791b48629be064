#!/usr/bin/env bash
# Every test: installs what is missing, then runs each pass in turn; the
# first that fails ends the run. Each pass is a script of its own and can be
# run alone.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/setup.sh" test

# No pass uses the machine's display or starts a JACK server by accident.
export QT_QPA_PLATFORM=offscreen
export JACK_NO_START_SERVER=1

bash "$root/scripts/test-linux.sh"      # the build and every test
bash "$root/scripts/test-sanitizers.sh" # again under ASan and UBSan
bash "$root/scripts/test-tsan.sh"       # the two-thread parts under TSan
bash "$root/scripts/fuzz.sh" 60         # the data-file readers fuzzed
bash "$root/scripts/test-windows.sh"    # cross-built, run under Wine
bash "$root/scripts/test-package.sh"    # the Debian package on a clean Debian 12
