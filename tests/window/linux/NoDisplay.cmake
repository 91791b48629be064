# The program started where it finds no display, and with a wrong --lang: it
# must end at once with its own exit code and exactly one line on stderr
# (not the toolkit's abort, nor what the toolkit or its libraries say before
# it gives up), and nothing on stdout. Every display setting is tried with
# every state XDG_RUNTIME_DIR may be in on a machine a user reaches over su -,
# sudo, ssh or a container.
#   cmake -DPROGRAM=... -DSCRATCH=<a folder of the test's own> -P NoDisplay.cmake

# check(NAME CODE PATTERN SETTINGS... [-- ARGUMENTS...]): runs the program with
# the display variables unset and then SETTINGS, with ARGUMENTS.
function(check name code pattern)
  set(settings --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=QT_QPA_PLATFORM --unset=XDG_SESSION_TYPE
               --unset=XDG_RUNTIME_DIR --unset=DBUS_SESSION_BUS_ADDRESS)
  set(arguments)
  set(into settings)
  foreach(item IN LISTS ARGN)
    if(item STREQUAL "--")
      set(into arguments)
    else()
      list(APPEND ${into} "${item}")
    endif()
  endforeach()
  execute_process(COMMAND ${CMAKE_COMMAND} -E env ${settings} ${PROGRAM} ${arguments}
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 60)
  string(REGEX REPLACE "\n$" "" line "${err}")
  if(NOT result STREQUAL code)
    message(SEND_ERROR "${name}: exit code ${result}, not ${code}; stderr: ${err}")
  elseif(NOT err MATCHES "\n$" OR line MATCHES "\n" OR NOT line MATCHES "${pattern}")
    message(SEND_ERROR "${name}: stderr is not one line matching ${pattern}: ${err}")
  elseif(NOT out STREQUAL "")
    message(SEND_ERROR "${name}: stdout is not empty: ${out}")
  else()
    message(STATUS "${name}: ${line}")
  endif()
endfunction()

# XDG_RUNTIME_DIR: unset (su -, a container), a folder that is not there, one
# of another user's (sudo -E), a relative path, and a good one of our own with
# no display server in it (a desktop's, seen from a session without a display).
file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${SCRATCH}/own")
file(CHMOD "${SCRATCH}/own" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
if(uid STREQUAL "0")
  file(MAKE_DIRECTORY "${SCRATCH}/others")
  execute_process(COMMAND chown 65534:65534 "${SCRATCH}/others" RESULT_VARIABLE chowned)
  if(NOT chowned EQUAL 0)
    message(FATAL_ERROR "cannot give ${SCRATCH}/others to another user")
  endif()
  set(others "${SCRATCH}/others")
else()
  set(others /) # root's
endif()
set(runtime_dirs
  "unset|--unset=XDG_RUNTIME_DIR"
  "missing|XDG_RUNTIME_DIR=${SCRATCH}/missing"
  "another user's|XDG_RUNTIME_DIR=${others}"
  "relative|XDG_RUNTIME_DIR=runtime"
  "our own|XDG_RUNTIME_DIR=${SCRATCH}/own")

# with_every_runtime_dir(NAME PATTERN SETTINGS...): one display setting, with
# every XDG_RUNTIME_DIR above.
function(with_every_runtime_dir name pattern)
  foreach(runtime IN LISTS runtime_dirs)
    string(REPLACE "|" ";" runtime_fields "${runtime}")
    list(GET runtime_fields 0 runtime_name)
    list(GET runtime_fields 1 runtime_setting)
    check("${name}, XDG_RUNTIME_DIR ${runtime_name}" 1 "${pattern}" ${runtime_setting} ${ARGN})
  endforeach()
endfunction()

set(neither "^tonwick: no display to show the window on: neither DISPLAY nor WAYLAND_DISPLAY is set\\. Start it from your desktop session")
with_every_runtime_dir("nothing set" "${neither}")
with_every_runtime_dir("an X display that cannot be opened" "^tonwick: cannot open the display DISPLAY=:64999\\. Start it"
  DISPLAY=:64999)
with_every_runtime_dir("a Wayland display alone" "^tonwick: cannot open the display WAYLAND_DISPLAY=tonwick-nowhere\\."
  WAYLAND_DISPLAY=tonwick-nowhere)
with_every_runtime_dir("both" "^tonwick: cannot open the display DISPLAY=:64999 or WAYLAND_DISPLAY=tonwick-nowhere\\."
  DISPLAY=:64999 WAYLAND_DISPLAY=tonwick-nowhere)
with_every_runtime_dir("a Wayland session with no display named" "${neither}" XDG_SESSION_TYPE=wayland)
with_every_runtime_dir("a desktop's bus and language around both" "^tonwick: cannot open the display DISPLAY=:64999 or"
  DISPLAY=:64999 WAYLAND_DISPLAY=tonwick-nowhere XDG_SESSION_TYPE=wayland
  DBUS_SESSION_BUS_ADDRESS=unix:path=${SCRATCH}/own/bus LANG=zh_CN.UTF-8)
check("the X platform asked for" 1 "${neither}" -- -platform xcb)
check("the Wayland platform asked for" 1 "^tonwick: cannot open the display WAYLAND_DISPLAY=tonwick-nowhere\\."
  WAYLAND_DISPLAY=tonwick-nowhere -- -platform wayland)
check("a wrong --lang" 2 "^tonwick: --lang takes zh or en$" -- --lang fr)
