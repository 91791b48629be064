#!/usr/bin/env bash
# The Windows pass: cross-builds MidiOut, the performance logic, the winmm
# platform and their tests with MinGW-w64, then runs the tests under Wine in a
# throw-away prefix. Wine's own output stays out of the test log.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-windows"

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake"
cmake --build "$build" --parallel "$(nproc)"

prefix_root="$(mktemp -d)"
export WINEPREFIX="$prefix_root/wine"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
stop_wine() {
  exec 3>&- || true
  wineserver -k >/dev/null 2>&1 || true
  wineserver -w >/dev/null 2>&1 || true
  rm -rf "$prefix_root"
}
trap stop_wine EXIT

echo "Creating a Wine prefix in $WINEPREFIX"
mkdir -p "$WINEPREFIX"
# One persistent server for the whole pass, started before anything else, and
# one program run before ctest: without them each test waits for the server to
# shut down, or ctest waits on pipes that Wine's services inherited.
wineserver -p >/dev/null 2>&1
wineboot --init >/dev/null 2>&1
# No sound device here: an empty driver list keeps Wine's ALSA driver quiet.
wine reg add 'HKCU\Software\Wine\Drivers' /v Audio /d "" /f >/dev/null 2>&1
wine cmd /c exit >/dev/null 2>&1
# Wine stops its services (and COM's with them) once no program runs, and
# starting them again costs each test seconds: one idle program waits on a
# pipe until the pass ends.
mkfifo "$prefix_root/idle"
wine cmd /c pause <"$prefix_root/idle" >/dev/null 2>&1 &
exec 3>"$prefix_root/idle"

ctest --test-dir "$build" --output-on-failure --timeout 120
