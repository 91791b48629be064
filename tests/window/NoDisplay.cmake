# The program started where it finds no display, and with a wrong --lang: it
# must end at once with its own exit code and exactly one line on stderr
# (not the toolkit's abort). cmake -DPROGRAM=... -P NoDisplay.cmake
set(clean --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=QT_QPA_PLATFORM --unset=XDG_SESSION_TYPE)
# Each case: its name, the environment and arguments, the exit code, the line.
set(cases
  "nothing set|${clean}|1|^tonwick: no display to show the window on: neither DISPLAY nor WAYLAND_DISPLAY is set\\. Start it from your desktop session"
  "X display that cannot be opened|${clean};DISPLAY=:64999|1|^tonwick: cannot open the display DISPLAY=:64999\\. Start it"
  "Wayland display only|${clean};WAYLAND_DISPLAY=tonwick-nowhere|1|^tonwick: cannot open the display WAYLAND_DISPLAY=tonwick-nowhere\\."
  "platform asked for on the command line|${clean};--;-platform;xcb|1|^tonwick: no display to show the window on"
  "wrong --lang|${clean};--;--lang;fr|2|^tonwick: --lang takes zh or en$")
set(failures 0)
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 name)
  list(GET fields -1 pattern)
  list(GET fields -2 code)
  list(LENGTH fields count)
  math(EXPR last "${count} - 3")
  list(SUBLIST fields 1 ${last} settings)
  set(arguments "")
  list(FIND settings "--" dashes)
  if(dashes GREATER -1)
    math(EXPR first "${dashes} + 1")
    list(SUBLIST settings ${first} -1 arguments)
    list(SUBLIST settings 0 ${dashes} settings)
  endif()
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
endforeach()
