cmake_minimum_required(VERSION 3.25)
# Run after each build of the test executable: takes its test listing
# (--gtest_list_tests --gtest_output=json, which names each test's source
# file) and writes OUTPUT, a file CTest includes after gtest_discover_tests'
# own. It gives each registered test the label of the folder of tests/ its
# source file is in: tests/files/... gives `files`, tests/platform/posix/...
# gives `platform`.
#
# gtest_discover_tests registers the tests in the order of gtest's listing and
# names them after it (a parameter's value in place of its index); OUTPUT walks
# the two lists in that order, matching the names, and registers a failing
# test naming every test it could not label, so none goes unlabelled unseen.
#
# Inputs: TEST_EXECUTABLE and TEST_EXECUTOR (an emulator when cross
# compiling, or empty), LISTING (where the JSON listing goes), TESTS_DIR (the
# tests/ source folder), REGISTERED (the TEST_LIST variable of
# gtest_discover_tests), OUTPUT.
# The listing is named relative to its own folder, so that an emulated
# executable (Wine) that knows no host paths writes it where it belongs.
get_filename_component(listing_dir "${LISTING}" DIRECTORY)
get_filename_component(listing_name "${LISTING}" NAME)
execute_process(COMMAND ${TEST_EXECUTOR} "${TEST_EXECUTABLE}" --gtest_list_tests "--gtest_output=json:${listing_name}"
                WORKING_DIRECTORY "${listing_dir}"
                RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${TEST_EXECUTABLE} --gtest_list_tests ended with ${status}:\n${errors}")
endif()
file(READ "${LISTING}" listing)
file(REAL_PATH "${TESTS_DIR}" tests_dir)
string(JSON suite_count LENGTH "${listing}" testsuites)
set(names "")
set(folders "")
set(problems "")
math(EXPR last_suite "${suite_count} - 1")
foreach(s RANGE ${last_suite})
  string(JSON suite GET "${listing}" testsuites ${s} name)
  string(JSON test_count LENGTH "${listing}" testsuites ${s} testsuite)
  math(EXPR last_test "${test_count} - 1")
  foreach(t RANGE ${last_test})
    string(JSON test GET "${listing}" testsuites ${s} testsuite ${t} name)
    string(JSON source GET "${listing}" testsuites ${s} testsuite ${t} file)
    string(JSON type_param ERROR_VARIABLE no_type_param GET "${listing}" testsuites ${s} testsuite ${t} type_param)
    # The start of the name gtest_discover_tests gives the test: a typed
    # suite loses its index, a parameter's index is replaced by its value.
    set(pretty_suite "${suite}")
    if(NOT no_type_param)
      string(REGEX REPLACE "/.*" "" pretty_suite "${suite}")
    endif()
    string(REGEX REPLACE "/.*" "" pretty_test "${test}")
    string(REGEX REPLACE "^DISABLED_" "" pretty_suite "${pretty_suite}")
    string(REGEX REPLACE "^DISABLED_" "" pretty_test "${pretty_test}")
    file(REAL_PATH "${source}" source)
    file(RELATIVE_PATH relative "${tests_dir}" "${source}")
    if(NOT relative MATCHES "^\\.\\./" AND relative MATCHES "^([^/]+)/")
      set(folder "${CMAKE_MATCH_1}")
    else()
      set(folder "-")
      string(APPEND problems "${suite}.${test} is defined in ${source}, not in a folder of ${tests_dir}\n")
    endif()
    list(APPEND names "[==[${pretty_suite}.${pretty_test}]==]")
    list(APPEND folders "${folder}")
  endforeach()
endforeach()
list(JOIN names "\n  " names)
list(JOIN folders " " folders)

file(WRITE "${OUTPUT}" "# Written by tests/label_by_folder.cmake from ${LISTING}.
set(quorvane_listed_tests
  ${names})
set(quorvane_listed_folders ${folders})
set(quorvane_label_problems [==[${problems}]==])
set(quorvane_registered_tests \"\${${REGISTERED}}\")
set(quorvane_cmake \"${CMAKE_COMMAND}\")
" [==[
# Walks both lists in step. A listed test that no registered name matches is
# one gtest_discover_tests left out of its list (or did not register).
list(LENGTH quorvane_listed_tests listed_count)
set(next 0)
foreach(registered IN LISTS quorvane_registered_tests)
  set(found FALSE)
  while(next LESS listed_count)
    list(GET quorvane_listed_tests ${next} listed)
    list(GET quorvane_listed_folders ${next} folder)
    math(EXPR next "${next} + 1")
    string(LENGTH "${listed}" length)
    string(SUBSTRING "${registered}" 0 ${length} start)
    string(SUBSTRING "${registered}" ${length} 1 after)
    if(start STREQUAL listed AND (after STREQUAL "" OR after STREQUAL "/" OR after STREQUAL "<"))
      set(found TRUE)
      break()
    endif()
    string(APPEND quorvane_label_problems "${listed}: not in the list of gtest_discover_tests, so it has no label\n")
  endwhile()
  if(NOT found)
    string(APPEND quorvane_label_problems "${registered} is registered but not in gtest's listing\n")
  elseif(NOT folder STREQUAL "-")
    set_tests_properties("${registered}" PROPERTIES LABELS "${folder}")
  endif()
endforeach()
while(next LESS listed_count)
  list(GET quorvane_listed_tests ${next} listed)
  math(EXPR next "${next} + 1")
  string(APPEND quorvane_label_problems "${listed}: not in the list of gtest_discover_tests, so it has no label\n")
endwhile()
if(NOT quorvane_label_problems STREQUAL "")
  add_test(TestLabels.EveryTestHasTheLabelOfItsFolder "${quorvane_cmake}" -E echo "${quorvane_label_problems}")
  set_tests_properties(TestLabels.EveryTestHasTheLabelOfItsFolder PROPERTIES WILL_FAIL TRUE)
endif()
]==])
