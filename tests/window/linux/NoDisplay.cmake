# The program started where it finds no display, and with a wrong --lang: it
# must end at once with its own exit code and exactly one line on stderr
# (not the toolkit's abort). cmake -DPROGRAM=... -P NoDisplay.cmake

# check(NAME CODE PATTERN SETTINGS... [-- ARGUMENTS...]): runs the program with
# the display variables unset and then SETTINGS, with ARGUMENTS.
function(check name code pattern)
  set(settings --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=QT_QPA_PLATFORM --unset=XDG_SESSION_TYPE)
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
  else()
    message(STATUS "${name}: ${line}")
  endif()
endfunction()

check("nothing set" 1
  "^tonwick: no display to show the window on: neither DISPLAY nor WAYLAND_DISPLAY is set\\. Start it from your desktop session")
check("an X display that cannot be opened" 1 "^tonwick: cannot open the display DISPLAY=:64999\\. Start it"
  DISPLAY=:64999)
check("a Wayland display alone" 1 "^tonwick: cannot open the display WAYLAND_DISPLAY=tonwick-nowhere\\."
  WAYLAND_DISPLAY=tonwick-nowhere)
check("the X platform asked for" 1 "^tonwick: no display to show the window on" -- -platform xcb)
check("a wrong --lang" 2 "^tonwick: --lang takes zh or en$" -- --lang fr)
