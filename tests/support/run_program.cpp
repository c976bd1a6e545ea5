/*
 * Runs a program as a child process with its standard streams redirected, and gathers what it
 * wrote and how it ended. Input and errors go through scratch files, output through a file or a
 * pipe. The parent prepares names and arguments before the fork; the child sets up signals,
 * streams, limits, user and directory in that order, then executes, and ends with 127 if a checked
 * step fails.
 */
#include "support/run_program.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <thread>

#include "support/temp_directory.h"

namespace quorvane::testing {

ProgramRun RunQuorvaneWith(const std::filesystem::path& directory, std::vector<std::string> arguments,
                           std::optional<std::string> input) {
  RunOptions options;
  options.arguments = std::move(arguments);
  options.input = std::move(input);
  return RunQuorvaneIn(directory, options);
}

ProgramRun RunQuorvaneIn(const std::filesystem::path& directory, const RunOptions& options) {
  TempDirectory scratch;
  const std::filesystem::path output_file = scratch / "stdout";
  const std::filesystem::path errors_file = scratch / "stderr";
  const std::filesystem::path input_file = scratch / "stdin";
  if (options.input) WriteBytes(input_file, *options.input);
  std::vector<std::string> words = options.command;
  if (words.empty()) words = {QUORVANE_BINARY};
  // Copied before the first word is replaced: the path is what gets executed, while the program
  // sees "quorvane" as its own name.
  const std::string executable = words.front();
  if (options.command.empty()) words.front() = "quorvane";
  words.insert(words.end(), options.arguments.begin(), options.arguments.end());
  std::vector<char*> argv;
  // These pointers reach into the strings of `words`, which must not change from here on.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const bool to_file = options.output == RunOptions::Output::kFile;
  int pipe_ends[2] = {-1, -1};
  if (!to_file && pipe2(pipe_ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  if (options.output == RunOptions::Output::kPipeWithoutReader) {
    // Closed before the fork, so the child inherits no reading end either and its writes meet a
    // broken pipe.
    close(pipe_ends[0]);
    pipe_ends[0] = -1;
  }
  const pid_t child = fork();
  if (child == 0) {
    // Ignored signals and the blocked mask would survive execv.
    for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
      if (signal_number != SIGKILL && signal_number != SIGSTOP) signal(signal_number, SIG_DFL);
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    const int in = open(options.input ? input_file.c_str() : "/dev/null", O_RDONLY);
    const int out = to_file ? open(output_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666) : pipe_ends[1];
    const int errors = open(errors_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (in < 0 || out < 0 || errors < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(errors, 2) < 0) {
      _exit(127);
    }
    if (options.file_size_limit) {
      const rlimit limit{*options.file_size_limit, *options.file_size_limit};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(127);
    }
    if (options.open_files_limit) {
      const rlimit limit{*options.open_files_limit, *options.open_files_limit};
      if (setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(127);
    }
    if (options.memory_limit) {
      const rlimit limit{*options.memory_limit, *options.memory_limit};
      if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(127);
    }
    if (options.user) {
      // The user's number serves as the group's too: 1000 gives user 1000, group 1000. The user
      // changes last, since the other two steps need the privilege it gives up.
      const gid_t group = static_cast<gid_t>(*options.user);
      if (setgroups(0, nullptr) != 0 || setgid(group) != 0 || setuid(*options.user) != 0) _exit(127);
    }
    // Comes after the change of user, who must therefore be able to enter the directory; a
    // relative program path is resolved from here.
    if (chdir(directory.c_str()) != 0) _exit(127);
    execv(executable.c_str(), argv.data());
    _exit(127);
  }
  ProgramRun run;
  // While the parent held a writing end, the read loop below would never see the end of the pipe.
  if (pipe_ends[1] >= 0) close(pipe_ends[1]);
  if (child < 0) return run;
  // Drained before the wait: a program that filled the pipe would block in its write and never
  // end.
  if (pipe_ends[0] >= 0) {
    char buffer[4096];
    for (;;) {
      const ssize_t got = read(pipe_ends[0], buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      run.output.append(buffer, static_cast<std::size_t>(got));
    }
    close(pipe_ends[0]);
  }
  const auto deadline = std::chrono::steady_clock::now() + options.timeout;
  int status = 0;
  pid_t waited = 0;
  while ((waited = waitpid(child, &status, WNOHANG)) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      run.timed_out = true;
      kill(child, SIGKILL);
      // Blocks until the killed child is reaped.
      waited = waitpid(child, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // An exit with 3 gives 3; death by a signal leaves -1.
  if (waited == child && WIFEXITED(status)) run.exit_status = WEXITSTATUS(status);
  if (to_file) run.output = ReadBytes(output_file);
  run.errors = ReadBytes(errors_file);
  return run;
}

}  // namespace quorvane::testing
