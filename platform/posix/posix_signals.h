#pragma once

#include <signal.h>

#include <array>

namespace quorvane::platform::posix {

// The signals that end the run. While the terminal is taken each one's
// handler gives it back before the process dies of that same signal; all of
// them are held back while a file is rewritten. The one list for both.
inline constexpr std::array<int, 4> kTerminationSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// kTerminationSignals as a set.
sigset_t TerminationSignalSet();

// Every signal whose handler writes to the terminal or changes its settings:
// the termination signals, SIGTSTP and SIGCONT.
sigset_t TerminalSignalSet();

// Holds the terminal signals back for the life of one scope, so that no
// handler runs in the middle of a write to the terminal or a change of its
// settings. Puts the mask back as it was: a deferral in force stays.
class TerminalSignalsHeld {
 public:
  TerminalSignalsHeld();
  ~TerminalSignalsHeld();
  TerminalSignalsHeld(const TerminalSignalsHeld&) = delete;
  TerminalSignalsHeld& operator=(const TerminalSignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

}  // namespace quorvane::platform::posix
