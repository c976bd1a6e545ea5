#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace quorvane::testing {

struct ProgramRun {
  int exit_status = -1;  // -1 when the program did not exit normally
  std::string output;    // what it wrote to standard output
  bool timed_out = false;
};

struct RunOptions {
  std::optional<std::uint64_t> file_size_limit;  // `ulimit -f`, in bytes
  std::optional<uid_t> user;                     // run as this user and group (needs root)
  std::chrono::milliseconds timeout{std::chrono::seconds(20)};  // then it is killed
};

// Runs the built quorvane in `directory`, with standard input from
// /dev/null and standard output into a file, and waits for it.
ProgramRun RunQuorvaneIn(const std::filesystem::path& directory, const RunOptions& options = {});

}  // namespace quorvane::testing
