#include "platform/posix/posix_console.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/posix_errors.h"
#include "platform/posix/posix_signals.h"
#include "platform/posix/posix_terminal.h"
#include "platform/posix/posix_terminal_modes.h"

namespace quorvane::platform::posix {
namespace {

void WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;  // nowhere left to report to
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

}  // namespace

bool PosixConsoleCheck::InputIsConsole() { return isatty(STDIN_FILENO) == 1; }
// A dumb terminal shows no screens and so waits for no key either.
bool PosixConsoleCheck::OutputIsConsole() { return IsScreenTerminal(STDOUT_FILENO); }

void PosixKeyboard::DiscardTypedKeys() {
  // In the wait's mode Ctrl-C and Ctrl-\ come as bytes, and only after the
  // prompt: the user's answer to it, however early.
  if (waiting_) {
    int waiting = 0;
    if (ioctl(STDIN_FILENO, FIONREAD, &waiting) == 0 && waiting > 0) {
      char typed[256];
      const int flags = fcntl(STDIN_FILENO, F_GETFL);
      fcntl(STDIN_FILENO, F_SETFL, flags | O_NONBLOCK);
      ssize_t got = 0;
      while ((got = read(STDIN_FILENO, typed, sizeof typed)) > 0) {
        for (ssize_t i = 0; i < got; ++i) control_key_ |= typed[i] == '\x03' || typed[i] == '\x1c';
      }
      fcntl(STDIN_FILENO, F_SETFL, flags);
    }
  }
  tcflush(STDIN_FILENO, TCIFLUSH);
}

void PosixKeyboard::BeginKeyWait() {
  if (waiting_) return;
  if (tcgetattr(STDIN_FILENO, &saved_) != 0) return;  // no terminal: nothing to wait for
  termios raw = saved_;
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  // Ctrl-C and Ctrl-\ are keys here, not signals: the wait ends, and the
  // screen is given back and the stop line written as after any key.
  raw.c_cc[VINTR] = _POSIX_VDISABLE;
  raw.c_cc[VQUIT] = _POSIX_VDISABLE;
  // Through ApplyInputSettings, so that a stop in the wait comes back to raw mode.
  ApplyInputSettings(raw);
  // From before the prompt, a kill ends the wait rather than the process.
  HoldTerminationForKeyWait();
  waiting_ = true;
}

bool PosixKeyboard::WaitForKey() {
  BeginKeyWait();
  if (!waiting_) return true;  // no terminal: nothing to wait for
  if (!control_key_ && TerminationAtKeyWait() == 0) {
    // The termination signals are let in only while the poll waits, which
    // wakes when a handler has run (the read itself would be restarted).
    sigset_t in_the_wait;
    sigprocmask(SIG_BLOCK, nullptr, &in_the_wait);
    for (const int signal_number : kTerminationSignals) sigdelset(&in_the_wait, signal_number);
    pollfd input{STDIN_FILENO, POLLIN, 0};
    const bool woken = ppoll(&input, 1, nullptr, &in_the_wait) < 0 && errno == EINTR;
    // Stopped and continued: still in the wait's mode for the next call.
    if (woken && TerminationAtKeyWait() == 0) return false;
    char key = 0;
    while (!woken && read(STDIN_FILENO, &key, 1) < 0 && errno == EINTR) {
    }
  }
  control_key_ = false;
  // A key such as an arrow sends several bytes: the rest must not reach the shell.
  tcflush(STDIN_FILENO, TCIFLUSH);
  ApplyInputSettings(saved_);
  ReleaseTerminationHold();  // kept when a signal ended the wait
  waiting_ = false;
  return true;
}

HostError StandardByteStreams::ReadAllInput(std::string& bytes) {
  char buffer[65536];
  for (;;) {
    const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
    if (got == 0) return {};
    if (got < 0) {
      if (errno == EINTR) continue;
      return ErrorFromErrno(errno);
    }
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
}

bool StandardByteStreams::InputWithin(int milliseconds) {
  pollfd input{STDIN_FILENO, POLLIN, 0};
  return poll(&input, 1, milliseconds) > 0;
}

HostError StandardByteStreams::ReadSomeInput(char* buffer, std::size_t capacity, std::size_t& got) {
  got = 0;
  for (;;) {
    const ssize_t read_now = read(STDIN_FILENO, buffer, capacity);
    if (read_now >= 0) {
      got = static_cast<std::size_t>(read_now);
      return {};
    }
    if (errno != EINTR) return ErrorFromErrno(errno);
  }
}

HostError StandardByteStreams::WriteOutput(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return ErrorFromErrno(errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

void StandardErrorOutput::WriteLine(std::string_view text) {
  WriteAll(STDERR_FILENO, text.data(), text.size());
  // Erase what a screen left right of the line's end on a terminal that
  // takes cursor codes; a dumb one gets the plain line.
  if (IsScreenTerminal(STDERR_FILENO)) WriteAll(STDERR_FILENO, "\x1b[K", 3);
  WriteAll(STDERR_FILENO, "\n", 1);
}

void StandardOutputReport::Write(std::string_view text) {
  WriteAll(STDOUT_FILENO, text.data(), text.size());
}

void StandardOutputReport::EndLine() { WriteAll(STDOUT_FILENO, "\n", 1); }

void PosixTerminationSignals::Defer() {
  if (holds_++ > 0) return;
  const sigset_t set = TerminationSignalSet();
  sigprocmask(SIG_BLOCK, &set, nullptr);
}

void PosixTerminationSignals::Allow() {
  if (holds_ == 0 || --holds_ > 0) return;
  const sigset_t set = TerminationSignalSet();
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

void PosixTerminationSignals::EndByHeldSignal() { EndByTerminationHeld(); }

bool PosixTerminationSignals::InterruptPending() {
  sigset_t pending;
  sigemptyset(&pending);
  if (sigpending(&pending) != 0) return false;
  for (const int signal_number : kTerminationSignals) {
    if (sigismember(&pending, signal_number) == 1) return true;
  }
  return false;
}

}  // namespace quorvane::platform::posix
