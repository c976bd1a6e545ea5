#include "platform/posix/posix_terminal_modes.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>

namespace quorvane::platform::posix {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// What the signal handler needs, prepared beforehand: it may only make
// async-signal-safe calls. The reset text is double-buffered so that the
// handler never reads one that is half written.
struct RestoreState {
  termios saved_settings{};
  bool have_settings = false;
  char reset_text[2][48] = {};
  std::atomic<int> reset_length[2] = {0, 0};
  std::atomic<int> current{0};
  struct sigaction previous[3] = {};
};

RestoreState g_restore;

void WriteReset() {
  const int which = g_restore.current.load();
  const int length = g_restore.reset_length[which].load();
  if (length > 0 && write(STDOUT_FILENO, g_restore.reset_text[which],
                          static_cast<std::size_t>(length)) < 0) {
    // Nothing more can be done for a terminal that is gone.
  }
}

void RestoreSettings() {
  if (g_restore.have_settings) tcsetattr(STDIN_FILENO, TCSANOW, &g_restore.saved_settings);
}

extern "C" void GiveBackAndDie(int signal_number) {
  WriteReset();
  RestoreSettings();
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  sigaction(signal_number, &default_action, nullptr);
  // Delivered with the default action once this handler returns.
  raise(signal_number);
}

}  // namespace

void PosixTerminalModes::Take() {
  if (taken_) return;
  taken_ = true;
  NoteCursor(25, 1);
  if (isatty(STDIN_FILENO) == 1 && tcgetattr(STDIN_FILENO, &g_restore.saved_settings) == 0) {
    g_restore.have_settings = true;
    termios quiet = g_restore.saved_settings;
    quiet.c_lflag &= static_cast<tcflag_t>(~(ECHO | ECHONL));
    tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
  }
  struct sigaction action {};
  action.sa_handler = GiveBackAndDie;
  sigemptyset(&action.sa_mask);
  for (int s : kSignals) sigaddset(&action.sa_mask, s);
  for (std::size_t i = 0; i < std::size(kSignals); ++i) {
    sigaction(kSignals[i], &action, &g_restore.previous[i]);
  }
}

void PosixTerminalModes::NoteCursor(int row, int column) {
  const int next = 1 - g_restore.current.load();
  // Default colours, cursor shown, at the console cursor.
  const int length = std::snprintf(g_restore.reset_text[next], sizeof g_restore.reset_text[next],
                                   "\x1b[0m\x1b[?25h\x1b[%d;%dH", row, column);
  g_restore.reset_length[next].store(length > 0 ? length : 0);
  g_restore.current.store(next);
}

void PosixTerminalModes::Release() {
  if (!taken_) return;
  taken_ = false;
  for (std::size_t i = 0; i < std::size(kSignals); ++i) {
    sigaction(kSignals[i], &g_restore.previous[i], nullptr);
  }
  RestoreSettings();
  g_restore.have_settings = false;
}

}  // namespace quorvane::platform::posix
