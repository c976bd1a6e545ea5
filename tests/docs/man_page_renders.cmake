cmake_minimum_required(VERSION 3.25)
# Renders MAN_PAGE with GROFF and every warning on (-ww), for the terminal
# devices man(1) uses and groff's default one, output thrown away (-z). Fails
# when groff is missing, fails, or says anything at all, and when the page's
# title line does not name the project's VERSION.
if(NOT GROFF)
  message(FATAL_ERROR "groff not found: install it (Debian: apt-get install groff-base) and configure again")
endif()
file(STRINGS "${MAN_PAGE}" title REGEX "^\\.TH ")
string(FIND "${title}" "\"Quorvane ${VERSION}\"" at)
if(at EQUAL -1)
  message(FATAL_ERROR "${MAN_PAGE}: the title line (${title}) does not name Quorvane ${VERSION}")
endif()
foreach(device IN ITEMS ps utf8 ascii)
  execute_process(COMMAND ${GROFF} -ww -man -z -T${device} ${MAN_PAGE}
                  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  if(NOT status EQUAL 0 OR NOT output STREQUAL "" OR NOT errors STREQUAL "")
    message(FATAL_ERROR "groff -ww -man -z -T${device} ${MAN_PAGE} ended with ${status}:\n${output}${errors}")
  endif()
endforeach()
message(STATUS "${MAN_PAGE} renders without warnings")
