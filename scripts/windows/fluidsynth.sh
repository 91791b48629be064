# FluidSynth for the Windows program, cross-built from its source tarball
# with the project's MinGW toolchain and the C++ standard library as its OS
# layer (no GLib). Sourced by scripts/test-windows.sh.

fluidsynth_toolchain="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../cmake" && pwd)/mingw-w64-x86_64.cmake"

# Builds (once per tarball and runtime link) into $2/fluidsynth and prints
# the install prefix. $1 is the tarball, $3 the Qt prefix or "" (without Qt
# the toolchain links MinGW's runtime in, and so does this DLL).
fluidsynth_prefix() {
  local tarball="$1" cache="$2/fluidsynth" qt="$3"
  local stamp
  stamp="$(sha256sum "$tarball" | cut -d' ' -f1) qt=${qt:+yes}"
  if [[ "$(cat "$cache/built-from" 2>/dev/null)" != "$stamp" ]]; then
    echo "Building FluidSynth from $tarball" >&2
    rm -rf "$cache"
    mkdir -p "$cache"
    tar -xJf "$tarball" -C "$cache"
    local source
    source="$(find "$cache" -mindepth 1 -maxdepth 1 -type d -name 'fluidsynth-*' | head -n1)"
    # The toolchain's include mode hides gcem from FluidSynth's own search.
    cmake -S "$source" -B "$cache/build" -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE="$fluidsynth_toolchain" \
      -DTONWICK_MINGW_QT_PREFIX="$qt" \
      -Dosal=cpp11 -DGCEM_INCLUDE_DIR="$source/gcem/include" \
      -Denable-libsndfile=off -Denable-openmp=off -Denable-dbus=off -Denable-sdl3=off \
      -Denable-pulseaudio=off -Denable-jack=off -Denable-alsa=off -Denable-pipewire=off \
      -Denable-portaudio=off -Denable-readline=off -Denable-libinstpatch=off -Denable-ladspa=off \
      -DCMAKE_INSTALL_PREFIX="$cache/prefix" >"$cache/configure.log" 2>&1 \
      || { cat "$cache/configure.log" >&2; return 1; }
    cmake --build "$cache/build" --parallel "$(nproc)" >"$cache/build.log" 2>&1 \
      || { tail -n 40 "$cache/build.log" >&2; return 1; }
    cmake --install "$cache/build" >/dev/null
    cp "$source/LICENSE" "$cache/prefix/FLUIDSYNTH-LICENSE.txt"
    rm -rf "$cache/build"
    echo "$stamp" >"$cache/built-from"
  fi
  echo "$cache/prefix"
}
