#include "support/pty_run.h"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace quorvane::testing {

PtyRun::PtyRun(const std::filesystem::path& directory) {
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  child_ = forkpty(&master_, nullptr, nullptr, &size);
  if (child_ < 0) throw std::runtime_error("forkpty failed");
  if (child_ == 0) {
    if (chdir(directory.c_str()) != 0) _exit(127);
    setenv("TERM", "xterm-256color", 1);
    setenv("LANG", "C.UTF-8", 1);
    unsetenv("LC_ALL");
    unsetenv("LC_CTYPE");
    execl(QUORVANE_BINARY, "quorvane", static_cast<char*>(nullptr));
    _exit(127);
  }
  started_ = Clock::now();
  tcgetattr(master_, &settings_at_start_);
}

PtyRun::~PtyRun() {
  if (!exit_status_ && child_ > 0) {
    kill(child_, SIGKILL);
    waitpid(child_, nullptr, 0);
  }
  if (master_ >= 0) close(master_);
}

void PtyRun::ReadAvailable(std::chrono::milliseconds wait) {
  pollfd ready{master_, POLLIN, 0};
  if (poll(&ready, 1, static_cast<int>(wait.count())) <= 0) return;
  char buffer[65536];
  const ssize_t got = read(master_, buffer, sizeof buffer);
  if (got > 0) screen_.Feed(std::string_view(buffer, static_cast<std::size_t>(got)));
}

bool PtyRun::Running() {
  if (exit_status_) return false;
  int status = 0;
  if (waitpid(child_, &status, WNOHANG) != child_) return true;
  exit_status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return false;
}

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

}  // namespace quorvane::testing
