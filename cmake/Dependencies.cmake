# Every library the build looks up, looked up once, here. The targets
# (Qt6::*, PkgConfig::<Name>, GTest::*, benchmark::benchmark) are used by
# name in the folders below.

if(TONWICK_WINDOW)
  find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets)
endif()

# The built-in synthesizer on both systems: FluidSynth as TONWICK_FLUIDSYNTH.
# Linux: the built-in synthesizer (FluidSynth, its PipeWire and PulseAudio
# outputs through libpipewire and libpulse), RtMidi's ALSA and JACK ports, and JACK and ALSA themselves for
# port watching (also used by the tests and benchmarks).
if(NOT WIN32)
  # The data files' Chinese code page is decoded by ICU through Qt Core.
  find_package(Qt6 6.4 REQUIRED COMPONENTS Core)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(FluidSynth REQUIRED IMPORTED_TARGET fluidsynth)
  pkg_check_modules(RtMidi REQUIRED IMPORTED_TARGET rtmidi)
  pkg_check_modules(Jack REQUIRED IMPORTED_TARGET jack)
  pkg_check_modules(Alsa REQUIRED IMPORTED_TARGET alsa)
  pkg_check_modules(Pulse REQUIRED IMPORTED_TARGET libpulse)
  pkg_check_modules(PipeWire REQUIRED IMPORTED_TARGET libpipewire-0.3)
  set(TONWICK_FLUIDSYNTH PkgConfig::FluidSynth)
else()
  # Windows: FluidSynth's own CMake package (the cross-build's, built by
  # scripts/test-windows.sh, or vcpkg's fluidsynth port).
  find_package(FluidSynth CONFIG REQUIRED)
  set(TONWICK_FLUIDSYNTH FluidSynth::libfluidsynth)
endif()

if(NOT TONWICK_PROGRAM_ONLY)
  if(TONWICK_WINDOW)
    find_package(Qt6 6.4 REQUIRED COMPONENTS Test)
  endif()
  if(TONWICK_UNDER_WINE)
    # Debian ships GoogleTest for MinGW as source only.
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  else()
    find_package(GTest REQUIRED)
  endif()
  # The benchmarks measure the Linux MIDI platform; the program benchmark
  # clicks through XTEST; the PulseAudio bench records through libpulse.
  if(TONWICK_BENCHMARKS AND NOT WIN32)
    find_package(benchmark REQUIRED)
    pkg_check_modules(XcbTest REQUIRED IMPORTED_TARGET xcb xcb-xtest)
    pkg_check_modules(PulseSimple REQUIRED IMPORTED_TARGET libpulse-simple)
  endif()
endif()
