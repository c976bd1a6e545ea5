/*
 * Builds the signal sets and blocks the larger one for a scope, keeping the earlier mask in the
 * object.
 */
#include "platform/posix/posix_signals.h"

namespace quorvane::platform::posix {

sigset_t TerminationSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal_number : kTerminationSignals) sigaddset(&set, signal_number);
  return set;
}

sigset_t TerminalSignalSet() {
  sigset_t set = TerminationSignalSet();
  sigaddset(&set, SIGTSTP);
  sigaddset(&set, SIGCONT);
  return set;
}

TerminalSignalsHeld::TerminalSignalsHeld() {
  const sigset_t held = TerminalSignalSet();
  sigprocmask(SIG_BLOCK, &held, &previous_);
}

// Restoring the saved mask instead of unblocking lets holds nest: an inner one ends without
// releasing the outer one's signals.
TerminalSignalsHeld::~TerminalSignalsHeld() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }

}  // namespace quorvane::platform::posix
