#!/usr/bin/env bash
# Installs the Debian packages the piano needs to build, run and test, and
# only those that are missing. Run as root on Debian 12.
set -euo pipefail

packages=(
  g++ cmake make pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libgl-dev
  librtmidi-dev libfluidsynth-dev libjack-jackd2-dev libasound2-dev
  libpulse-dev
  timgm6mb-soundfont fonts-wqy-zenhei
  libgtest-dev libgmock-dev libbenchmark-dev
  jackd2 xvfb xauth
  clang libclang-rt-14-dev
  g++-mingw-w64-x86-64-posix googletest wine wine64
  libxcb1-dev libxcb-xtest0-dev
  nsis zstd imagemagick xdotool unzip
  build-essential debhelper dpkg-dev lintian mmdebstrap appstream desktop-file-utils man-db
)

# A private PulseAudio server for the tests labelled "pulse" (pactl, parec
# from pulseaudio-utils). In Debian 12 it installs beside PipeWire's own
# PulseAudio server: the bench (bench/pulse.sh) measures on both, and against
# VMPK as a peer.
packages+=(pulseaudio pulseaudio-utils)
packages+=(pipewire pipewire-pulse wireplumber vmpk)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
# jackd2 asks whether to enable real-time priority; answer it up front.
echo "jackd2 jackd/tweak_rt_limits boolean false" | debconf-set-selections 2>/dev/null || true
apt-get update
apt-get install -y --no-install-recommends "${missing[@]}"
