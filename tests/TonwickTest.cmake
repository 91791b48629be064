# tonwick_add_test: one GoogleTest program with the set-up every test shares.
#
#   tonwick_add_test(<target>
#     SOURCES <files...>            the test's sources
#     LIBS <targets...>             what it links (GoogleTest's main is not added)
#     [PREFIX <name.>]              put before every discovered test's name
#     [NEEDS jack|pulse|pipewire|display...] what the test needs besides the build
#     [DATA]                        TONWICK_DATA_DIR names the source tree's data/
#     [INCLUDES <dirs...>]          more include folders
#     [PROPERTIES <props...>]       more test properties (RESOURCE_LOCK ...)
#     [NO_PRETTY_VALUES])
#
# Every program sees tests/support, runs with Qt's offscreen platform (and
# WINEDEBUG=-all under Wine), and is listed when ctest runs under Wine so the
# build itself runs no Windows program. Its labels say what it needs: `unit`
# when nothing, else each of NEEDS; under Wine every test is `wine` as well
# (tests/README.md).
include(GoogleTest)

set(TONWICK_TEST_ENV "QT_QPA_PLATFORM=offscreen")
if(TONWICK_UNDER_WINE)
  list(APPEND TONWICK_TEST_ENV "WINEDEBUG=-all")
endif()

# The labels for a test that needs NEEDS: `unit` for none, `wine` added under Wine.
function(tonwick_test_labels out)
  set(labels ${ARGN})
  if(TONWICK_UNDER_WINE)
    list(APPEND labels wine)
  elseif(NOT labels)
    set(labels unit)
  endif()
  set(${out} ${labels} PARENT_SCOPE)
endfunction()

function(tonwick_add_test target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "DATA;NO_PRETTY_VALUES" "PREFIX"
                        "SOURCES;LIBS;NEEDS;INCLUDES;PROPERTIES")
  foreach(need IN LISTS arg_NEEDS)
    if(NOT need MATCHES "^(jack|pulse|pipewire|display)$")
      message(FATAL_ERROR "tonwick_add_test(${target}): unknown need '${need}'")
    endif()
  endforeach()

  add_executable(${target} ${arg_SOURCES})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support ${arg_INCLUDES})
  target_link_libraries(${target} PRIVATE ${arg_LIBS})
  if(arg_DATA)
    target_compile_definitions(${target} PRIVATE TONWICK_DATA_DIR="${PROJECT_SOURCE_DIR}/data")
  endif()

  tonwick_test_labels(labels ${arg_NEEDS})
  set(discover_options)
  if(arg_PREFIX)
    list(APPEND discover_options TEST_PREFIX ${arg_PREFIX})
  endif()
  if(arg_NO_PRETTY_VALUES)
    list(APPEND discover_options NO_PRETTY_VALUES)
  endif()
  if(TONWICK_UNDER_WINE)
    # A Qt program's first start in a fresh prefix on a loaded machine takes
    # longer than discovery's default 5 s.
    list(APPEND discover_options DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)
  endif()
  if(arg_PROPERTIES)
    list(APPEND discover_options PROPERTIES ${arg_PROPERTIES})
  endif()
  gtest_discover_tests(${target} ${discover_options})

  # The environment and the labels are lists, which gtest_discover_tests
  # would flatten into its own arguments: ctest sets them on the listed tests
  # from a file of their own, read after the list.
  set(settings ${CMAKE_CURRENT_BINARY_DIR}/${target}_settings.cmake)
  file(WRITE ${settings}
    "foreach(test IN LISTS ${target}_TESTS)\n"
    "  set_tests_properties(\"\${test}\" PROPERTIES ENVIRONMENT \"${TONWICK_TEST_ENV}\" LABELS \"${labels}\")\n"
    "endforeach()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${settings})
endfunction()
