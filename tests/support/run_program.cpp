#include "support/run_program.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "support/temp_directory.h"

namespace quorvane::testing {

ProgramRun RunQuorvaneIn(const std::filesystem::path& directory, const RunOptions& options) {
  TempDirectory scratch;
  const std::filesystem::path output_file = scratch / "stdout";
  const pid_t child = fork();
  if (child == 0) {
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(output_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (in < 0 || out < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0) _exit(127);
    if (options.file_size_limit) {
      const rlimit limit{*options.file_size_limit, *options.file_size_limit};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(127);
    }
    if (options.user) {
      const gid_t group = static_cast<gid_t>(*options.user);
      if (setgroups(0, nullptr) != 0 || setgid(group) != 0 || setuid(*options.user) != 0) _exit(127);
    }
    if (chdir(directory.c_str()) != 0) _exit(127);
    execl(QUORVANE_BINARY, "quorvane", static_cast<char*>(nullptr));
    _exit(127);
  }
  ProgramRun run;
  if (child < 0) return run;
  const auto deadline = std::chrono::steady_clock::now() + options.timeout;
  int status = 0;
  pid_t waited = 0;
  while ((waited = waitpid(child, &status, WNOHANG)) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      run.timed_out = true;
      kill(child, SIGKILL);
      waited = waitpid(child, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (waited == child && WIFEXITED(status)) run.exit_status = WEXITSTATUS(status);
  run.output = ReadBytes(output_file);
  return run;
}

}  // namespace quorvane::testing
