#include "support/pty_run.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

#include <cerrno>
#include <stdexcept>

namespace quorvane::testing {
namespace {

// Whatever this test process has set up for its own signals must not reach
// the program: every disposition back to the default, nothing blocked.
void DefaultSignals() {
  for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
    if (signal_number != SIGKILL && signal_number != SIGSTOP) signal(signal_number, SIG_DFL);
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

// The program's side of the fork: its own process group, in the terminal's
// foreground before it starts, as a shell's job is.
[[noreturn]] void StartProgram(const std::filesystem::path& directory, const std::string& executable,
                               std::vector<std::string>& command) {
  setpgid(0, 0);
  sigset_t tty_output;
  sigemptyset(&tty_output);
  sigaddset(&tty_output, SIGTTOU);
  sigprocmask(SIG_BLOCK, &tty_output, nullptr);  // a background group may then take the terminal
  tcsetpgrp(STDIN_FILENO, getpid());
  DefaultSignals();
  if (chdir(directory.c_str()) != 0) _exit(127);
  std::vector<char*> argv;
  for (std::string& word : command) argv.push_back(word.data());
  argv.push_back(nullptr);
  execv(executable.c_str(), argv.data());
  _exit(127);
}

// The shell's side: waits for the program, stopping along with it, and ends
// as it ended. Only async-signal-safe calls after the fork.
[[noreturn]] void RunShell(pid_t program) {
  setpgid(program, program);  // whichever of the two comes first
  signal(SIGTTOU, SIG_IGN);   // to take the terminal back from the background
  for (;;) {
    int status = 0;
    if (waitpid(program, &status, WUNTRACED) < 0) {
      if (errno == EINTR) continue;
      _exit(126);
    }
    if (WIFSTOPPED(status)) {
      tcsetpgrp(STDIN_FILENO, getpgrp());
      raise(SIGSTOP);  // until the test's Continue
      tcsetpgrp(STDIN_FILENO, program);
      kill(-program, SIGCONT);
      continue;
    }
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
  }
}

}  // namespace

PtyRun::PtyRun(const std::filesystem::path& directory) : PtyRun(directory, {QUORVANE_BINARY}) {}

PtyRun::PtyRun(const std::filesystem::path& directory, std::vector<std::string> command, int rows,
               int columns)
    : screen_(rows, columns) {
  // Made before the fork: the children only make async-signal-safe calls.
  if (command.empty()) throw std::invalid_argument("no program to run");
  const std::string executable = command.front();
  if (executable == QUORVANE_BINARY) command.front() = "quorvane";  // as a shell would start it
  int program_pid[2];
  if (pipe2(program_pid, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  int terminal = -1;
  if (openpty(&master_, &terminal, nullptr, nullptr, &size) != 0) throw std::runtime_error("openpty failed");
  // Before the program can change them: a busy machine may run it first.
  tcgetattr(master_, &settings_at_start_);
  shell_ = fork();
  if (shell_ < 0) throw std::runtime_error("fork failed");
  if (shell_ == 0) {
    close(master_);
    if (login_tty(terminal) != 0) _exit(125);
    close(program_pid[0]);
    // A test may ask for another terminal type (QUORVANE_PTY_TERM, "" for none).
    const char* term = getenv("QUORVANE_PTY_TERM");
    if (term == nullptr) {
      setenv("TERM", "xterm-256color", 1);
    } else if (term[0] == '\0') {
      unsetenv("TERM");
    } else {
      setenv("TERM", term, 1);
    }
    setenv("LANG", "C.UTF-8", 1);
    unsetenv("LC_ALL");
    unsetenv("LC_CTYPE");
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    const pid_t program = fork();
    if (program < 0) _exit(125);
    if (program == 0) StartProgram(directory, executable, command);
    if (write(program_pid[1], &program, sizeof program) != sizeof program) _exit(125);
    RunShell(program);
  }
  started_ = Clock::now();
  close(terminal);
  close(program_pid[1]);
  const ssize_t got = read(program_pid[0], &program_, sizeof program_);
  close(program_pid[0]);
  if (got != sizeof program_) throw std::runtime_error("the program did not start");
}

PtyRun::~PtyRun() {
  if (!exit_status_ && shell_ > 0) {
    kill(program_, SIGKILL);
    kill(shell_, SIGKILL);
    waitpid(shell_, nullptr, 0);
  }
  if (master_ >= 0) close(master_);
}

void PtyRun::ReadAvailable(std::chrono::milliseconds wait) {
  pollfd ready{master_, POLLIN, 0};
  if (poll(&ready, 1, static_cast<int>(wait.count())) <= 0) return;
  char buffer[65536];
  const ssize_t got = read(master_, buffer, sizeof buffer);
  if (got <= 0) return;
  output_.append(buffer, static_cast<std::size_t>(got));
  screen_.Feed(std::string_view(buffer, static_cast<std::size_t>(got)));
}

bool PtyRun::Wait(int options) {
  if (exit_status_) return true;
  int status = 0;
  if (waitpid(shell_, &status, WNOHANG | options) != shell_) return false;
  if (WIFSTOPPED(status)) {
    stopped_ = true;
    return true;
  }
  exit_status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return true;
}

bool PtyRun::Running() { return !Wait(0); }

bool PtyRun::WaitFor(const std::function<bool(const VtermScreen&)>& done,
                     std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (Clock::now() < deadline) {
    if (done(screen_)) return true;
    ReadAvailable(std::chrono::milliseconds(10));
  }
  return done(screen_);
}

void PtyRun::Send(std::string_view keys) {
  if (write(master_, keys.data(), keys.size()) < 0) throw std::runtime_error("cannot type");
}

void PtyRun::Signal(int signal_number) {
  if (kill(program_, signal_number) != 0) throw std::runtime_error("cannot signal the program");
}

bool PtyRun::WaitForStop(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (!stopped_ && !exit_status_ && Clock::now() < deadline) {
    Wait(WUNTRACED);
    ReadAvailable(std::chrono::milliseconds(10));
  }
  // What the program wrote as it stopped is still in the pseudo-terminal.
  for (int drain = 0; drain < 20; ++drain) ReadAvailable(std::chrono::milliseconds(5));
  return stopped_;
}

void PtyRun::Continue() {
  stopped_ = false;
  if (kill(shell_, SIGCONT) != 0) throw std::runtime_error("cannot continue");
}

std::optional<int> PtyRun::WaitForExit(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (Running() && Clock::now() < deadline) ReadAvailable(std::chrono::milliseconds(10));
  // What the program wrote last is still in the pseudo-terminal.
  for (int drain = 0; drain < 20; ++drain) ReadAvailable(std::chrono::milliseconds(5));
  return exit_status_;
}

std::string PtyRun::Row(int row) const {
  std::string text = screen_.Text(row, row, 80);
  text.pop_back();
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

termios PtyRun::Settings() const {
  termios now{};
  tcgetattr(master_, &now);
  return now;
}

void PtyRun::SetSettings(const termios& settings) { tcsetattr(master_, TCSANOW, &settings); }

}  // namespace quorvane::testing
