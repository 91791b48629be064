#!/usr/bin/env bash
# Every test: installs what is missing, then runs each pass in turn; the
# first that fails ends the run. Each pass is a script of its own and can be
# run alone. Each pass's time is printed at its end, the whole run's at the
# run's end (also when a pass fails).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

minutes() { printf '%d:%02d' $(($1 / 60)) $(($1 % 60)); }
run_started=$SECONDS
trap 'echo "== the whole run: $(minutes $((SECONDS - run_started)))"' EXIT

# pass NAME COMMAND...: runs one pass and prints its time and outcome.
pass() {
  local name="$1" started=$SECONDS status=0
  shift
  "$@" || status=$?
  if ((status == 0)); then
    echo "== $name: passed in $(minutes $((SECONDS - started)))"
  else
    echo "== $name: FAILED (exit $status) after $(minutes $((SECONDS - started)))"
    exit "$status"
  fi
}

pass "setup" bash "$root/scripts/setup.sh" test

# No pass uses the machine's display or starts a JACK server by accident.
export QT_QPA_PLATFORM=offscreen
export JACK_NO_START_SERVER=1

pass "plain pass" bash "$root/scripts/test-linux.sh"           # the build and every test
pass "sanitizer pass" bash "$root/scripts/test-sanitizers.sh"  # again under ASan and UBSan
pass "ThreadSanitizer pass" bash "$root/scripts/test-tsan.sh"  # every thread under TSan
pass "fuzz pass" bash "$root/scripts/fuzz.sh" 60               # the data-file readers fuzzed
pass "Windows pass" bash "$root/scripts/test-windows.sh"       # cross-built, run under Wine
pass "package pass" bash "$root/scripts/test-package.sh"       # the Debian package on a clean Debian 12
