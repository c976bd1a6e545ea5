#include "support/run_program.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/temp_directory.h"

namespace quorvane::testing {

ProgramRun RunQuorvaneIn(const std::filesystem::path& directory) {
  TempDirectory scratch;
  const std::filesystem::path output_file = scratch / "stdout";
  const pid_t child = fork();
  if (child == 0) {
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(output_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || chdir(directory.c_str()) != 0) {
      _exit(127);
    }
    execl(QUORVANE_BINARY, "quorvane", static_cast<char*>(nullptr));
    _exit(127);
  }
  ProgramRun run;
  int status = 0;
  if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)) {
    run.exit_status = WEXITSTATUS(status);
  }
  run.output = ReadBytes(output_file);
  return run;
}

}  // namespace quorvane::testing
