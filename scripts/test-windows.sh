#!/usr/bin/env bash
# The Windows pass. Cross-builds with MinGW-w64 and runs under Wine in a
# throw-away prefix: with a Qt for MinGW-w64 (../shared/toolchains/, or
# TONWICK_MINGW_QT naming its archive or its prefix) the whole program:
# tonwick.exe laid out as it ships in build-windows/Tonwick, the tests
# (window tests included), the program played under Xvfb, a screenshot
# (build-windows/screenshot-windows.png, the one docs/ shows), and the zip
# and the installer, which is installed, played and uninstalled. Without one: MidiOut, the performance
# logic, the winmm platform and their tests. Wine's own output stays out of
# the log.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-windows"
layout="$build/Tonwick"
qt_source="${TONWICK_MINGW_QT:-$root/../shared/toolchains/qt6.4.2-mingw-x86_64.tar.zst}"
fluidsynth_source="${TONWICK_FLUIDSYNTH_SOURCE:-$root/../shared/toolchains/fluidsynth-2.5.7.tar.xz}"

# The Qt prefix: given as such, or unpacked (once per archive) into the build tree.
qt_prefix=""
if [[ -f "$qt_source/lib/cmake/Qt6/Qt6Config.cmake" ]]; then
  qt_prefix="$(cd "$qt_source" && pwd)"
elif [[ -f "$qt_source" ]]; then
  qt_prefix="$build/qt/prefix"
  stamp="$(stat -c '%n %s %Y' "$qt_source")"
  if [[ "$(cat "$build/qt/unpacked-from" 2>/dev/null)" != "$stamp" ]]; then
    echo "Unpacking $qt_source"
    rm -rf "$build/qt"
    mkdir -p "$build/qt"
    zstd -dc "$qt_source" | tar -x -C "$build/qt"
    echo "$stamp" >"$build/qt/unpacked-from"
  fi
else
  echo "No Qt for MinGW-w64 at $qt_source (set TONWICK_MINGW_QT to its archive or prefix;"
  echo "../shared/toolchains/build-qt-mingw.sh beside the clone builds one): building MidiOut, the logic and the winmm platform only."
fi

# With and without Qt the link differs (shared or static runtime) and so do
# the programs' neighbours: a switch starts the tree afresh (the unpacked Qt stays).
mode="qt=${qt_prefix}"
if [[ -f "$build/CMakeCache.txt" && "$(cat "$build/configured-for" 2>/dev/null)" != "$mode" ]]; then
  find "$build" -mindepth 1 -maxdepth 1 ! -name qt ! -name fluidsynth -exec rm -rf {} +
fi
# FluidSynth, built once per tarball (and runtime link) into the build tree.
[[ -f "$fluidsynth_source" ]] || { echo "No FluidSynth source at $fluidsynth_source (set TONWICK_FLUIDSYNTH_SOURCE)"; exit 1; }
source "$root/scripts/windows/fluidsynth.sh"
fluidsynth="$(fluidsynth_prefix "$fluidsynth_source" "$build" "$qt_prefix")"
if [[ -n "$qt_prefix" ]]; then
  qt_options=(-DTONWICK_MINGW_QT_PREFIX="$qt_prefix" -DTONWICK_WINDOW=ON
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake)
else
  qt_options=(-DTONWICK_MINGW_QT_PREFIX= -DTONWICK_WINDOW=OFF)
fi
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTONWICK_LINE_TABLES_ONLY=ON \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" -DTONWICK_MINGW_FLUIDSYNTH_PREFIX="$fluidsynth" \
  "${qt_options[@]}"
echo "$mode" >"$build/configured-for"
cmake --build "$build" --parallel "$(nproc)"

source "$root/scripts/lib/servers.sh"
source "$root/scripts/windows/wine-prefix.sh"
source "$root/scripts/windows/play-under-wine.sh"
source "$root/scripts/windows/install-under-wine.sh"
source "$root/scripts/windows/synth-under-wine.sh"

# Wine reads the programs' command lines and file names as UTF-8.
export LC_ALL=C.UTF-8
prefix_root="$(mktemp -d)"
finish() {
  stop_private_pulse
  stop_wine_prefix
  stop_servers
  rm -rf "$prefix_root"
}
trap finish EXIT

if [[ -n "$qt_prefix" ]]; then
  # The window needs a display; Wine's desktop is made with the prefix, so
  # the display comes first.
  start_xvfb
fi
echo "Creating a Wine prefix in $prefix_root/wine"
start_wine_prefix "$prefix_root"

ctest --test-dir "$build" --output-on-failure --timeout 120
[[ -n "$qt_prefix" ]] || exit 0

echo "Laying out the program in $layout"
rm -rf "$layout"
cmake --install "$build" --prefix "$layout" --strip >/dev/null

install_chinese_fonts
start_private_pulse "$prefix_root/pulse"
install_test_midi_driver "$build/bin/winetestmidi.drv"
play_program "$layout"
# Figures, not checks: a run they could not be taken in says so and goes on.
song_clock_figure "$layout" alone || echo "  figure not taken: song clock under Wine, alone"
song_clock_figure "$layout" popup || echo "  figure not taken: song clock under Wine, popup"
echo "The MIDI file bench under Wine: each file message's error against the file's time, beside Wine's timer floor in the same run"
QT_QPA_PLATFORM=offscreen timeout 120 wine "$build/bin/midifile_bench.exe" 12 2>/dev/null | sed 's/^/  /' ||
  echo "  figure not taken: the MIDI file bench under Wine"
echo "The built-in synthesizer under Wine, heard at a PulseAudio sink's monitor"
play_synth_under_wine "$build/bin" "$prefix_root"
echo "Its endpoint gone under it and back: the synthesizer plays again"
vanish_synth_under_wine "$build/bin" "$prefix_root"
take_screenshot "$layout" "$build/screenshot-windows.png"

echo "Packaging"
(cd "$build" && cpack -G "ZIP;NSIS" >/dev/null)
check_zip "$build/Tonwick-1.0-win64.zip"
check_installer "$build/Tonwick-1.0-win64.exe"
remove_test_midi_driver
echo "The Windows pass passed."
