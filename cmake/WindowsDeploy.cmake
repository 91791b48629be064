# Lays out beside tonwick.exe in the install prefix what it needs to start on
# a Windows without Qt or a compiler: Qt's DLLs, the platform and style
# plugins, the compiler's runtime, and the built-in synthesizer's FluidSynth
# DLL and GM soundfont with their licences. The zip and the installer hold
# the prefix as it is.

# The soundfont: Debian's TimGM6mb (GPL-2), found beside the program as
# TimGM6mb.sf2 (src/synth/windows/SoundFontPlaces.cpp).
set(TONWICK_SOUNDFONT /usr/share/sounds/sf2/TimGM6mb.sf2 CACHE FILEPATH "GM soundfont shipped beside the program")
set(TONWICK_SOUNDFONT_LICENSE /usr/share/doc/timgm6mb-soundfont/copyright CACHE FILEPATH "Its licence")
# FluidSynth's licence (LGPL-2.1): the cross-build's copy in its prefix; for
# vcpkg, share/fluidsynth/copyright of the installed tree.
if(TONWICK_MINGW_FLUIDSYNTH_PREFIX)
  set(fluidsynth_license ${TONWICK_MINGW_FLUIDSYNTH_PREFIX}/FLUIDSYNTH-LICENSE.txt)
else()
  set(fluidsynth_license "")
endif()
set(TONWICK_FLUIDSYNTH_LICENSE "${fluidsynth_license}" CACHE FILEPATH "FluidSynth's licence text")
foreach(file TONWICK_SOUNDFONT TONWICK_SOUNDFONT_LICENSE TONWICK_FLUIDSYNTH_LICENSE)
  if(NOT EXISTS "${${file}}")
    message(FATAL_ERROR "${file} (${${file}}) does not exist")
  endif()
endforeach()
install(FILES ${TONWICK_SOUNDFONT} DESTINATION . RENAME TimGM6mb.sf2)
install(FILES ${TONWICK_SOUNDFONT_LICENSE} DESTINATION licenses RENAME TimGM6mb-copyright.txt)
install(FILES ${TONWICK_FLUIDSYNTH_LICENSE} DESTINATION licenses RENAME FluidSynth-LGPL-2.1.txt)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/windows/FluidSynth-source.txt DESTINATION licenses)
install(FILES $<TARGET_FILE:FluidSynth::libfluidsynth> DESTINATION .)

if(CMAKE_CROSSCOMPILING)
  # windeployqt is a Windows program: the MinGW cross-build names the files
  # itself. They are also copied beside the programs in the build tree, so
  # that the program and the tests run there under Wine.
  set(TONWICK_QT_DLLS $<TARGET_FILE:Qt6::Core> $<TARGET_FILE:Qt6::Gui> $<TARGET_FILE:Qt6::Widgets>)
  set(TONWICK_QT_PLATFORM $<TARGET_FILE:Qt6::QWindowsIntegrationPlugin>)
  set(TONWICK_QT_STYLE $<TARGET_FILE:Qt6::QWindowsVistaStylePlugin>)
  # The tests draw offscreen and use Qt Test; neither ships.
  set(TONWICK_QT_TEST_FILES)
  if(TARGET Qt6::Test)
    list(APPEND TONWICK_QT_TEST_FILES $<TARGET_FILE:Qt6::Test>)
  endif()

  # MinGW's runtime; libstdc++ is stripped of its 20 MB of symbols.
  find_program(TONWICK_MINGW_STRIP NAMES x86_64-w64-mingw32-strip REQUIRED)
  set(TONWICK_MINGW_RUNTIME)
  set(copy_runtime)
  foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                    OUTPUT_VARIABLE source OUTPUT_STRIP_TRAILING_WHITESPACE)
    get_filename_component(source "${source}" ABSOLUTE)
    if(NOT EXISTS "${source}")
      message(FATAL_ERROR "MinGW's ${dll} was not found (${CMAKE_CXX_COMPILER} -print-file-name)")
    endif()
    list(APPEND TONWICK_MINGW_RUNTIME ${TONWICK_RUNTIME_DIR}/${dll})
    list(APPEND copy_runtime COMMAND ${TONWICK_MINGW_STRIP} --strip-unneeded -o ${TONWICK_RUNTIME_DIR}/${dll} ${source})
  endforeach()

  add_custom_target(tonwick_windows_runtime ALL
    COMMAND ${CMAKE_COMMAND} -E make_directory ${TONWICK_RUNTIME_DIR}/platforms ${TONWICK_RUNTIME_DIR}/styles
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${TONWICK_QT_DLLS} ${TONWICK_QT_TEST_FILES} ${TONWICK_RUNTIME_DIR}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${TONWICK_QT_PLATFORM}
            $<TARGET_FILE:Qt6::QOffscreenIntegrationPlugin> ${TONWICK_RUNTIME_DIR}/platforms
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${TONWICK_QT_STYLE} ${TONWICK_RUNTIME_DIR}/styles
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:FluidSynth::libfluidsynth> ${TONWICK_SOUNDFONT}
            ${TONWICK_RUNTIME_DIR}
    ${copy_runtime}
    COMMENT "Copying Qt's, FluidSynth's and MinGW's DLLs and the soundfont beside the programs"
    VERBATIM)
  add_dependencies(tonwick tonwick_windows_runtime)

  install(FILES ${TONWICK_QT_DLLS} ${TONWICK_MINGW_RUNTIME} DESTINATION .)
  install(FILES ${TONWICK_QT_PLATFORM} DESTINATION platforms)
  install(FILES ${TONWICK_QT_STYLE} DESTINATION styles)
else()
  # A native build runs windeployqt through Qt's deploy script (the folder
  # layout comes from CMAKE_INSTALL_BINDIR, which is the prefix itself here).
  # (Qt 6.4's form has no options; 6.5 renamed the output argument.)
  if(Qt6_VERSION VERSION_GREATER_EQUAL 6.5)
    qt_generate_deploy_app_script(TARGET tonwick OUTPUT_SCRIPT tonwick_deploy NO_TRANSLATIONS NO_COMPILER_RUNTIME)
  else()
    qt_generate_deploy_app_script(TARGET tonwick FILENAME_VARIABLE tonwick_deploy)
  endif()
  install(SCRIPT ${tonwick_deploy})
  # The Visual C++ runtime DLLs, from the compiler's redistributable folder.
  set(CMAKE_INSTALL_SYSTEM_RUNTIME_DESTINATION .)
  set(CMAKE_INSTALL_UCRT_LIBRARIES OFF)
  include(InstallRequiredSystemLibraries)
endif()
