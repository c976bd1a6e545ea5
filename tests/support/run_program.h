#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quorvane::testing {

struct ProgramRun {
  int exit_status = -1;  // -1 when the program did not exit normally
  std::string output;    // what it wrote to standard output
  std::string errors;    // what it wrote to standard error
  bool timed_out = false;
};

struct RunOptions {
  std::optional<std::uint64_t> file_size_limit;  // `ulimit -f`, in bytes
  std::optional<std::uint64_t> memory_limit;     // `ulimit -v`, in bytes
  std::optional<std::uint64_t> open_files_limit;  // `ulimit -n`
  std::optional<uid_t> user;                     // run as this user and group (needs root)
  std::chrono::milliseconds timeout{std::chrono::seconds(20)};  // then it is killed
  enum class Output {
    kFile,              // a file, read back afterwards
    kPipe,              // a pipe, read to its end (a file-size limit does not touch it)
    kPipeWithoutReader  // a pipe whose reading end is closed: nothing is kept
  };
  Output output = Output::kFile;
  // The program and what goes before the arguments ({"wine-run.sh",
  // "quorvane.exe"}, say); empty: the built quorvane.
  std::vector<std::string> command;
  std::vector<std::string> arguments;  // after the program's name
  std::optional<std::string> input;    // standard input's bytes; /dev/null when none
};

// Runs the built quorvane in `directory`, with standard input from
// /dev/null and standard output redirected, and waits for it. The program
// starts with every signal at its default action and none blocked, whatever
// this test process has set up for itself.
ProgramRun RunQuorvaneIn(const std::filesystem::path& directory, const RunOptions& options = {});
// The same with `arguments` after the program's name and, when given,
// `input` as standard input; the other options as they stand by default.
ProgramRun RunQuorvaneWith(const std::filesystem::path& directory, std::vector<std::string> arguments,
                           std::optional<std::string> input = std::nullopt);

}  // namespace quorvane::testing
