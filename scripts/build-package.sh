#!/usr/bin/env bash
# Builds the Debian package: build-package/tonwick_<version>_<arch>.deb.
# dpkg-buildpackage writes its outputs beside the source tree, so it builds a
# copy of the sources inside build-package/ and the repository stays clean.
# Usage: bash scripts/build-package.sh [output dir]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="${1:-$root/build-package}"

rm -rf "$out"
mkdir -p "$out/tonwick"
out="$(cd "$out" && pwd)"
# The sources as they are in the working tree, build directories left out.
if git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git -C "$root" ls-files -z --cached --others --exclude-standard |
    tar -C "$root" --null --files-from=- --ignore-failed-read -cf - 2>/dev/null | tar -C "$out/tonwick" -xf -
else
  tar -C "$root" --exclude=./build --exclude='./build-*' -cf - . | tar -C "$out/tonwick" -xf -
fi

# debhelper gives the build a HOME of its own: keep a compiler cache the
# caller asked for in its usual place.
if [[ "${CMAKE_CXX_COMPILER_LAUNCHER:-}" == *ccache* && -z "${CCACHE_DIR:-}" ]] && command -v ccache >/dev/null; then
  CCACHE_DIR="$(ccache -k cache_dir)"
  export CCACHE_DIR
fi

(cd "$out/tonwick" && dpkg-buildpackage -b -uc -us)
ls "$out"/*.deb
