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

# A 64-bit installer for a 64-bit program: into "Program Files", its
# Add/Remove entry in the system's own registry view. It is Unicode, so any
# folder name works (the script is UTF-8).
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_DEFINES "Target amd64-unicode")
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
