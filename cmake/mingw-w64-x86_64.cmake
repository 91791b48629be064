# Cross-builds the Windows program on Linux with MinGW-w64 (Debian's
# g++-mingw-w64-x86-64-posix) and runs what it builds under Wine.
#
# With -DTONWICK_MINGW_QT_PREFIX=<a Qt 6 for MinGW-w64> the window is built
# too; moc, rcc and uic then come from the host's Qt of the same version
# (-DQT_HOST_PATH=/usr).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

# The Qt and FluidSynth prefixes must be in the root path: packages are
# searched only there.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TONWICK_MINGW_QT_PREFIX TONWICK_MINGW_FLUIDSYNTH_PREFIX)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${TONWICK_MINGW_QT_PREFIX} ${TONWICK_MINGW_FLUIDSYNTH_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Without Qt, Wine has none of MinGW's runtime DLLs: link them in. Qt's DLLs
# carry the shared C++ runtime, so with Qt everything uses that one and the
# runtime DLLs are laid out beside the programs instead.
if(NOT TONWICK_MINGW_QT_PREFIX)
  set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
  set(CMAKE_SHARED_LINKER_FLAGS_INIT -static)
endif()

set(CMAKE_CROSSCOMPILING_EMULATOR wine)
