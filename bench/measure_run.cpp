// quorvane_bench_measure: runs one command and reports what it cost.
//
//   quorvane_bench_measure REPORT COMMAND [ARGUMENT...]
//
// The command inherits the working directory and the standard streams. Once
// it has ended, one line goes to the file REPORT:
//   EXIT_STATUS WALL_SECONDS USER_SECONDS SYSTEM_SECONDS PEAK_KIB
// with the status as a shell gives it (128 + N for a signal N), the wall time
// from just before the fork to the wait's return, and the times and peak
// resident memory (ru_maxrss) from wait4 for that child alone.
//
// A program of its own rather than the benchmark's script: a child keeps the
// peak memory of its parent from before the exec in ru_maxrss, so the parent
// must be small beside what is measured.
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

double Seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; }

double Now() {
  timespec t {};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: quorvane_bench_measure REPORT COMMAND [ARGUMENT...]\n");
    return 2;
  }
  std::FILE* report = std::fopen(argv[1], "w");
  if (report == nullptr) {
    std::fprintf(stderr, "quorvane_bench_measure: opening %s: %s\n", argv[1], std::strerror(errno));
    return 1;
  }

  const double start = Now();
  const pid_t child = fork();
  if (child < 0) {
    std::fprintf(stderr, "quorvane_bench_measure: fork: %s\n", std::strerror(errno));
    return 1;
  }
  if (child == 0) {
    execvp(argv[2], argv + 2);
    std::fprintf(stderr, "quorvane_bench_measure: running %s: %s\n", argv[2], std::strerror(errno));
    _exit(127);
  }

  int status = 0;
  rusage usage {};
  while (wait4(child, &status, 0, &usage) < 0) {
    if (errno != EINTR) {
      std::fprintf(stderr, "quorvane_bench_measure: wait4: %s\n", std::strerror(errno));
      return 1;
    }
  }
  const double wall = Now() - start;
  const int exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::fprintf(report, "%d %.6f %.6f %.6f %ld\n", exit_status, wall, Seconds(usage.ru_utime),
               Seconds(usage.ru_stime), usage.ru_maxrss);
  return std::fclose(report) == 0 ? 0 : 1;
}
