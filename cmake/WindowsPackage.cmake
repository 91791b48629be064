# The Windows packages, both of the install prefix as it is: a portable zip
# and an NSIS installer (cpack -G "NSIS;ZIP"; makensis also runs on Linux).
set(CPACK_GENERATOR ZIP NSIS)
set(CPACK_PACKAGE_NAME Tonwick)
set(CPACK_PACKAGE_VENDOR Tonwick)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "LARK MIDI PIANO, a MIDI keyboard")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME Tonwick-${PROJECT_VERSION}-win64)
set(CPACK_PACKAGE_INSTALL_DIRECTORY Tonwick)
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY Tonwick)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
# The zip unpacks into one folder named like the package.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/WindowsPackageGenerator.cmake)

# A 64-bit program: into "Program Files", not "Program Files (x86)". The
# installer is Unicode, so any folder name works (the script is UTF-8); it is
# a 64-bit program too where NSIS has 64-bit stubs (Debian's has; a 64-bit
# Wine runs no other), else a 32-bit one, whose Add/Remove entry then lies in
# the 32-bit registry view.
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(program_files_x86 "ProgramFiles(x86)")
find_file(TONWICK_NSIS_AMD64_STUB lzma-amd64-unicode
          PATHS /usr/share/nsis/Stubs "$ENV{${program_files_x86}}/NSIS/Stubs" NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(TONWICK_NSIS_AMD64_STUB)
  set(CPACK_NSIS_DEFINES "Target amd64-unicode")
else()
  set(CPACK_NSIS_DEFINES "Unicode true")
endif()
set(CPACK_NSIS_PACKAGE_NAME Tonwick)
set(CPACK_NSIS_DISPLAY_NAME "Tonwick ${PROJECT_VERSION}")
# The Start-menu shortcut, to tonwick.exe in the folder itself.
set(CPACK_PACKAGE_EXECUTABLES tonwick Tonwick)
set(CPACK_NSIS_EXECUTABLES_DIRECTORY .)
# The program's icon on the installer, the uninstaller and in Add/Remove Programs.
set(CPACK_NSIS_MUI_ICON ${PROJECT_SOURCE_DIR}/src/window/resources/tonwick.ico)
set(CPACK_NSIS_MUI_UNIICON ${PROJECT_SOURCE_DIR}/src/window/resources/tonwick.ico)
set(CPACK_NSIS_INSTALLED_ICON_NAME tonwick.exe)
# Installing again over an older install removes that one first.
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)

include(CPack)
