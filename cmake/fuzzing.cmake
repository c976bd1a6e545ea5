# libFuzzer targets (tests/fuzz), built only when QUORVANE_FUZZ is on, as the
# `fuzz` preset does. The preset compiles everything with
# -fsanitize=fuzzer-no-link plus the sanitizers; the targets alone link
# libFuzzer's main with -fsanitize=fuzzer.
option(QUORVANE_FUZZ "Build the libFuzzer targets of tests/fuzz (needs clang)" OFF)

if(QUORVANE_FUZZ AND NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "QUORVANE_FUZZ needs clang and its libFuzzer: use `cmake --preset fuzz`")
endif()
