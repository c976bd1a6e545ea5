#pragma once

#include <filesystem>
#include <string>

namespace quorvane::testing {

struct ProgramRun {
  int exit_status = -1;  // -1 when the program did not exit normally
  std::string output;    // what it wrote to standard output
};

// Runs the built quorvane in `directory`, with standard input from
// /dev/null and standard output into a file, and waits for it.
ProgramRun RunQuorvaneIn(const std::filesystem::path& directory);

}  // namespace quorvane::testing
