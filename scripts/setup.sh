#!/usr/bin/env bash
# Installs the Debian packages the piano needs, only those that are missing.
# On Debian 12, as root or as a user with sudo (asked only when something is
# missing, and only for apt).
#   setup.sh run      what building and running the program needs (scripts/start.sh)
#   setup.sh package  what building the Debian package needs (debian/control's
#                     Build-Depends; scripts/build-package.sh)
#   setup.sh test     everything: the above and what the tests, benchmarks,
#                     cross-build, package checks and fuzzing need
#                     (scripts/test.sh; the default)
set -euo pipefail
part="${1:-test}"

# Building and running the program.
run_packages=(
  # compiler and build
  g++
  cmake
  make
  pkg-config
  # Qt 6 Widgets (libgl-dev: Qt's CMake files ask for OpenGL; the xcb platform plugin)
  qt6-base-dev
  qt6-base-dev-tools
  qt6-qpa-plugins
  libgl-dev
  # lrelease, which makes the English texts
  qt6-l10n-tools
  # MIDI output: RtMidi, FluidSynth, JACK and ALSA; the synthesizer's PipeWire and PulseAudio outputs
  librtmidi-dev
  libfluidsynth-dev
  libjack-jackd2-dev
  libasound2-dev
  libpipewire-0.3-dev
  libpulse-dev
  # a General MIDI soundfont for the built-in synthesizer, a CJK font for the captions
  timgm6mb-soundfont
  fonts-wqy-zenhei
)

# Building the Debian package: debian/control's Build-Depends (all in the
# run list but debhelper) and dpkg-buildpackage.
package_packages=(
  build-essential
  debhelper
  dpkg-dev
)

# The tests, benchmarks and the other passes of scripts/test.sh.
test_packages=(
  # unit tests and benchmarks
  libgtest-dev
  libgmock-dev
  libbenchmark-dev
  # private servers: JACK (also jack_midi_dump), X (Xvfb)
  jackd2
  xvfb
  xauth
  # Qt's Wayland platform, which a desktop has: the no-display test starts
  # the program with WAYLAND_DISPLAY set and XDG_RUNTIME_DIR in every state
  qt6-wayland
  # the program benchmark's clicks (XTEST)
  libxcb1-dev
  libxcb-xtest0-dev
  # fuzzing (libFuzzer)
  clang
  libclang-rt-14-dev
  # the Windows pass: MinGW-w64, GoogleTest's sources, Wine, the installer, the screenshot
  g++-mingw-w64-x86-64-posix
  googletest
  wine
  wine64
  nsis
  zstd
  imagemagick
  xdotool
  unzip
  # the screen-reader test: a private D-Bus session, the AT-SPI bus, Debian's
  # pyatspi (for /usr/bin/python3; xvfb, xdotool and jackd2 are above)
  dbus
  at-spi2-core
  python3-pyatspi
  # an independent reader of the saved recordings (the window tests)
  python3-mido
  # the architecture picture: its text made from the includes (python3),
  # drawn again by its check (dot)
  python3
  graphviz
  # the package pass (building it: package_packages above)
  lintian
  mmdebstrap
  appstream
  desktop-file-utils
  man-db
)

case "$part" in
  run) packages=("${run_packages[@]}") ;;
  package) packages=("${run_packages[@]}" "${package_packages[@]}") ;;
  test)
    packages=("${run_packages[@]}" "${package_packages[@]}" "${test_packages[@]}")
    # A private PulseAudio server for the tests labelled "pulse" (pactl,
    # parec and pacat from pulseaudio-utils). In Debian 12 it installs beside
    # PipeWire's own PulseAudio server, which bench/pulse.sh measures too,
    # with VMPK as a peer. The tests labelled "pipewire" start PipeWire and
    # WirePlumber on their own (pw-record, pw-link, pw-dump, pw-metadata from
    # pipewire-bin).
    packages+=(pulseaudio pulseaudio-utils pipewire pipewire-bin pipewire-pulse wireplumber vmpk)
    ;;
  *) echo "usage: $0 [run|package|test]" >&2; exit 2 ;;
esac

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

# Only apt needs root: a user is asked through sudo, once.
as_root=()
if ((EUID != 0)); then
  if ! command -v sudo >/dev/null; then
    echo "Missing packages: ${missing[*]}" >&2
    echo "Install them as root (apt-get install ${missing[*]}), or install sudo, then run this again." >&2
    exit 1
  fi
  as_root=(sudo DEBIAN_FRONTEND=noninteractive)
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
# jackd2 asks whether to enable real-time priority; answer it up front.
echo "jackd2 jackd/tweak_rt_limits boolean false" | "${as_root[@]}" debconf-set-selections 2>/dev/null || true
"${as_root[@]}" apt-get update
"${as_root[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
