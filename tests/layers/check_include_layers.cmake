cmake_minimum_required(VERSION 3.25)
# Reads the #include lines of every C++ source of the project and fails when a
# file includes a folder its layer may not use. The libraries all see the
# project root, so the compiler alone would let files/ include session/; this
# check keeps the layers as the architecture draws them.
#
# Inputs: SOURCE_DIR (the project root), BINARY_DIR (a build folder to skip when
# it lies inside the source tree; build/ and hidden folders are skipped anyway).

# The one table of the layers. A source belongs to the layer of the longest
# entry its path starts with ("" is a file at the root); it may include its own
# folder and the folders listed after "->". A folder of the table is one
# layer, its subfolders with an entry of their own excepted: platform/posix/
# and platform/win32/ are reachable only from inside themselves.
# "*" allows any folder (tests/ and tools/); bench/ stands on its own.
set(layers
  "main.cpp       -> lsp session settings format rules files window platform"
  "lsp            -> session settings format rules files platform"
  "session        -> settings format rules files window platform"
  "files          -> platform"
  "settings       -> format rules platform"  # a program's style: options, .editorconfig, habits
  "format         -> rules platform"  # the re-indent core: the rules and ascii_case.h
  "rules          -> platform"  # of platform, ascii_case.h alone, which links nothing
  "window         -> platform"
  "platform       -> "
  "platform/posix -> platform"
  "platform/win32 -> platform"
  "tests          -> *"
  "tools          -> *"
  "bench          -> "
)

set(layer_names "")
foreach(entry IN LISTS layers)
  string(REGEX MATCH "^([^ ]+) +-> *(.*)$" matched "${entry}")
  if(NOT matched)
    message(FATAL_ERROR "bad entry in the table of layers: ${entry}")
  endif()
  set(name "${CMAKE_MATCH_1}")
  string(REPLACE " " ";" allowed "${CMAKE_MATCH_2}")
  list(REMOVE_ITEM allowed "")
  list(APPEND layer_names "${name}")
  set("may_include_${name}" "${name};${allowed}")
endforeach()

# The layer of a path relative to the root: the longest table entry that is the
# path itself or a folder it lies in.
function(layer_of path out)
  set(best "")
  foreach(name IN LISTS layer_names)
    string(LENGTH "${name}" length)
    string(LENGTH "${best}" best_length)
    if((path STREQUAL name OR path MATCHES "^${name}/") AND length GREATER best_length)
      set(best "${name}")
    endif()
  endforeach()
  set(${out} "${best}" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE sources LIST_DIRECTORIES false RELATIVE "${SOURCE_DIR}"
     "${SOURCE_DIR}/*.h" "${SOURCE_DIR}/*.hpp" "${SOURCE_DIR}/*.cpp" "${SOURCE_DIR}/*.cc")
file(RELATIVE_PATH binary_relative "${SOURCE_DIR}" "${BINARY_DIR}")
set(problems "")
set(checked 0)
foreach(source IN LISTS sources)
  if(source MATCHES "^(build|\\.[^/]*)/" OR (NOT binary_relative MATCHES "^\\.\\." AND source MATCHES "^${binary_relative}/"))
    continue()
  endif()
  layer_of("${source}" layer)
  if(layer STREQUAL "")
    string(APPEND problems "${source}: in no layer of the table; add its folder to tests/layers/check_include_layers.cmake\n")
    continue()
  endif()
  math(EXPR checked "${checked} + 1")
  set(may_include "${may_include_${layer}}")
  get_filename_component(source_folder "${source}" DIRECTORY)
  file(STRINGS "${SOURCE_DIR}/${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
  foreach(line IN LISTS includes)
    string(REGEX MATCH "#[ \t]*include[ \t]*([\"<])([^\">]+)[\">]" matched "${line}")
    set(quote "${CMAKE_MATCH_1}")
    set(included "${CMAKE_MATCH_2}")
    # A quoted name is looked for beside the including file first, then from
    # the root; an angle-bracket name counts when it names a project folder.
    if(quote STREQUAL "\"" AND EXISTS "${SOURCE_DIR}/${source_folder}/${included}" AND NOT source_folder STREQUAL "")
      file(REAL_PATH "${SOURCE_DIR}/${source_folder}/${included}" target)
      file(RELATIVE_PATH target "${SOURCE_DIR}" "${target}")
    elseif(EXISTS "${SOURCE_DIR}/${included}")
      file(REAL_PATH "${SOURCE_DIR}/${included}" target)
      file(RELATIVE_PATH target "${SOURCE_DIR}" "${target}")
    elseif(quote STREQUAL "\"" AND NOT "*" IN_LIST may_include)
      string(APPEND problems "${source}: #include \"${included}\" is no file of the project\n")
      continue()
    else()
      continue()  # a system or library header
    endif()
    layer_of("${target}" target_layer)
    if(NOT target_layer IN_LIST may_include AND NOT "*" IN_LIST may_include)
      if(target_layer STREQUAL "")
        set(target_layer "no layer")
      endif()
      string(APPEND problems "${source} (${layer}) includes ${target} (${target_layer})\n")
    endif()
  endforeach()
endforeach()

if(checked EQUAL 0)
  message(FATAL_ERROR "no source found under ${SOURCE_DIR}")
endif()
if(NOT problems STREQUAL "")
  message(FATAL_ERROR "includes across the layers:\n${problems}")
endif()
message(STATUS "${checked} sources include only what their layer may use")
