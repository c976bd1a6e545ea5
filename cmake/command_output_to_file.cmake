cmake_minimum_required(VERSION 3.25)
# A build step that makes a file from what a tool writes to standard output
# (gzip -c, groff): runs COMMAND (a list) with its output into OUTPUT. Fails,
# leaving no OUTPUT behind, when the tool fails or says anything on standard
# error; a half-written file never takes OUTPUT's place.
execute_process(COMMAND ${COMMAND} OUTPUT_FILE "${OUTPUT}.part"
                RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0 OR NOT errors STREQUAL "")
  file(REMOVE "${OUTPUT}.part" "${OUTPUT}")
  list(JOIN COMMAND " " shown)
  message(FATAL_ERROR "${shown} ended with ${status}:\n${errors}")
endif()
file(RENAME "${OUTPUT}.part" "${OUTPUT}")
