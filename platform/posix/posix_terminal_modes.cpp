#include "platform/posix/posix_terminal_modes.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

#include "platform/posix/posix_signals.h"
#include "platform/screen_size.h"

namespace quorvane::platform::posix {
namespace {

// Each signal handled while the terminal is taken, with what it had before.
struct InstalledHandler {
  int signal_number = 0;
  struct sigaction previous {};
};

// What the handlers need, prepared beforehand: they may only make
// async-signal-safe calls. The reset text is double-buffered so that a
// handler never reads one that is half written; the settings are only
// changed with the terminal signals held back.
struct RestoreState {
  termios user_settings{};  // as found at Take(), given back at every way out and at a stop
  bool have_user_settings = false;
  termios settings_in_force{};  // put back when the run continues after a stop
  bool have_settings_in_force = false;
  char reset_text[2][48] = {};
  std::atomic<int> reset_length[2] = {0, 0};
  std::atomic<int> current{0};
  std::atomic<bool> resumed{false};
  // The key wait's hold: the termination signals are noted, not obeyed.
  std::atomic<bool> holding_termination{false};
  std::atomic<int> termination_held{0};
  bool termination_blocked = false;
  sigset_t mask_before_hold{};
  InstalledHandler installed[kTerminationSignals.size() + 2] = {};  // and SIGTSTP, SIGCONT
  std::size_t installed_count = 0;
};

RestoreState g_restore;

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "the handlers read these");

void WriteReset() {
  const int which = g_restore.current.load();
  const int length = g_restore.reset_length[which].load();
  if (length > 0 && write(STDOUT_FILENO, g_restore.reset_text[which],
                          static_cast<std::size_t>(length)) < 0) {
    // Nothing more can be done for a terminal that is gone.
  }
}

void RestoreUserSettings() {
  if (g_restore.have_user_settings) tcsetattr(STDIN_FILENO, TCSANOW, &g_restore.user_settings);
}

// The run goes on after a stop (or after a SIGTSTP that could not stop an
// orphaned process group): the settings of the moment of the stop come back,
// and the display is told to draw the whole screen again.
void TakeBack() {
  if (g_restore.have_settings_in_force) {
    tcsetattr(STDIN_FILENO, TCSANOW, &g_restore.settings_in_force);
  }
  g_restore.resumed.store(true);
}

// After an interrupt the shell's prompt goes below the screen's text, not
// into its window: the cursor to the screen's last row, and the display
// scrolled up one row, so that row is a clean one.
void WriteResetBelowScreen() {
  static constexpr char kBelow[] = "\x1b[0m\x1b[?25h\x1b[25;1H\x1b[S";  // scrolled up one row under it
  if (write(STDOUT_FILENO, kBelow, sizeof kBelow - 1) < 0) {
    // Nothing more can be done for a terminal that is gone.
  }
}

extern "C" void GiveBackAndDie(int signal_number) {
  if (g_restore.holding_termination.load()) {
    // At the key wait: the wait ends, the run gives the terminal back and
    // writes its stop line, then ends by this signal.
    g_restore.termination_held.store(signal_number);
    return;
  }
  WriteResetBelowScreen();
  RestoreUserSettings();
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  sigaction(signal_number, &default_action, nullptr);
  // Delivered with the default action once this handler returns.
  raise(signal_number);
}

extern "C" void GiveBackAndStop(int) {
  const int saved_errno = errno;
  WriteReset();
  RestoreUserSettings();
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  struct sigaction ours {};
  sigaction(SIGTSTP, &default_action, &ours);
  raise(SIGTSTP);  // held back while this handler runs
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  // The default action stops the process inside this call; it returns once
  // the process is continued. SIGCONT's own handler runs after this one.
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  sigprocmask(SIG_BLOCK, &stop, nullptr);
  sigaction(SIGTSTP, &ours, nullptr);
  TakeBack();
  errno = saved_errno;
}

extern "C" void TakeBackOnContinue(int) {
  const int saved_errno = errno;
  TakeBack();
  errno = saved_errno;
}

void Install(int signal_number, void (*handler)(int)) {
  InstalledHandler& slot = g_restore.installed[g_restore.installed_count];
  if (sigaction(signal_number, nullptr, &slot.previous) != 0) return;
  if ((slot.previous.sa_flags & SA_SIGINFO) == 0 && slot.previous.sa_handler == SIG_IGN) return;
  struct sigaction action {};
  action.sa_handler = handler;
  // No handler interrupts another. Calls the handlers interrupt go on by
  // themselves, except the sleeps and polls that wait: they wake, so that
  // their callers can draw the screen again.
  action.sa_mask = TerminalSignalSet();
  action.sa_flags = SA_RESTART;
  if (sigaction(signal_number, &action, nullptr) != 0) return;
  slot.signal_number = signal_number;
  ++g_restore.installed_count;
}

}  // namespace

void HoldTerminationForKeyWait() {
  if (g_restore.termination_blocked) return;
  const sigset_t termination = TerminationSignalSet();
  sigprocmask(SIG_BLOCK, &termination, &g_restore.mask_before_hold);
  g_restore.termination_blocked = true;
  g_restore.termination_held.store(0);
  g_restore.holding_termination.store(true);
}

int TerminationAtKeyWait() { return g_restore.termination_held.load(); }

void ReleaseTerminationHold() {
  if (!g_restore.termination_blocked || g_restore.termination_held.load() != 0) return;
  g_restore.holding_termination.store(false);
  g_restore.termination_blocked = false;
  // A signal that came since the key takes its course now, as it always did.
  sigprocmask(SIG_SETMASK, &g_restore.mask_before_hold, nullptr);
}

void EndByTerminationHeld() {
  const int held = g_restore.termination_held.load();
  if (held == 0) return;
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  sigaction(held, &default_action, nullptr);
  raise(held);  // pending while the termination signals are blocked
  sigset_t just_it;
  sigemptyset(&just_it);
  sigaddset(&just_it, held);
  sigprocmask(SIG_UNBLOCK, &just_it, nullptr);  // delivered here: the process ends
}

void ApplyInputSettings(const termios& settings) {
  const TerminalSignalsHeld held;
  g_restore.settings_in_force = settings;
  g_restore.have_settings_in_force = true;
  tcsetattr(STDIN_FILENO, TCSANOW, &settings);
}

void PosixTerminalModes::Take() {
  if (taken_) return;
  taken_ = true;
  // A signal that comes meanwhile is handled once everything is in place.
  const TerminalSignalsHeld held;
  NoteCursor(kScreenRows, 1);
  g_restore.resumed.store(false);
  g_restore.holding_termination.store(false);
  g_restore.have_user_settings =
      isatty(STDIN_FILENO) == 1 && tcgetattr(STDIN_FILENO, &g_restore.user_settings) == 0;
  g_restore.installed_count = 0;
  for (const int signal_number : kTerminationSignals) Install(signal_number, GiveBackAndDie);
  Install(SIGTSTP, GiveBackAndStop);
  Install(SIGCONT, TakeBackOnContinue);
  if (g_restore.have_user_settings) {
    termios quiet = g_restore.user_settings;
    quiet.c_lflag &= static_cast<tcflag_t>(~(ECHO | ECHONL));
    ApplyInputSettings(quiet);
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

bool PosixTerminalModes::ResumedAfterStop() { return g_restore.resumed.exchange(false); }

void PosixTerminalModes::Release() {
  if (!taken_) return;
  taken_ = false;
  // A signal that comes meanwhile takes its former course once the terminal is back.
  const TerminalSignalsHeld held;
  for (std::size_t i = 0; i < g_restore.installed_count; ++i) {
    sigaction(g_restore.installed[i].signal_number, &g_restore.installed[i].previous, nullptr);
  }
  g_restore.installed_count = 0;
  RestoreUserSettings();
  g_restore.have_user_settings = false;
  g_restore.have_settings_in_force = false;
}

}  // namespace quorvane::platform::posix
