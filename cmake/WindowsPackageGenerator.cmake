# Read by cpack for each generator: the zip unpacks into one folder named
# like the package (the installer has a folder of its own).
if(CPACK_GENERATOR STREQUAL "ZIP")
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
endif()
