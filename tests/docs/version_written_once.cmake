cmake_minimum_required(VERSION 3.25)
# The version is written in one place, project() in CMakeLists.txt: fails when
# VERSION stands literally in a source the program, its manual page or its
# packages are made from (they take it from the generated quorvane_version.h
# or from CMake). Tests and documents may name it, and debian/changelog, the
# package's history, names every version it had.
#
# Inputs: SOURCE_DIR (the project root), VERSION (the project's version).
file(GLOB_RECURSE sources LIST_DIRECTORIES false RELATIVE "${SOURCE_DIR}"
     "${SOURCE_DIR}/main.cpp"
     "${SOURCE_DIR}/session/*" "${SOURCE_DIR}/lsp/*" "${SOURCE_DIR}/files/*" "${SOURCE_DIR}/window/*" "${SOURCE_DIR}/platform/*"
     "${SOURCE_DIR}/docs/*.in" "${SOURCE_DIR}/cmake/*" "${SOURCE_DIR}/tools/*")
string(REPLACE "." "\\." pattern "${VERSION}")
set(problems "")
foreach(source IN LISTS sources)
  file(STRINGS "${SOURCE_DIR}/${source}" hits REGEX "(^|[^0-9.])${pattern}([^0-9]|$)")
  foreach(hit IN LISTS hits)
    string(APPEND problems "${source}: ${hit}\n")
  endforeach()
endforeach()
list(LENGTH sources checked)
if(checked EQUAL 0)
  message(FATAL_ERROR "no source found under ${SOURCE_DIR}")
endif()
if(NOT problems STREQUAL "")
  message(FATAL_ERROR "the version ${VERSION} written outside project():\n${problems}")
endif()
message(STATUS "${checked} sources take the version ${VERSION} from project()")
