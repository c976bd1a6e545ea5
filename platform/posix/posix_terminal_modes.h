#pragma once

#include <termios.h>

#include "platform/terminal_modes.h"

namespace quorvane::platform::posix {

// Echo off on standard input, and signal handlers while the terminal is taken:
// - SIGINT, SIGTERM, SIGHUP and SIGQUIT reset the terminal (settings, colours,
//   cursor shown at the noted place) and then end the process by the same
//   signal; at the key wait they are held for it instead (below);
// - SIGTSTP gives the terminal back the same way and stops the process;
// - SIGCONT, after that stop or a plain SIGSTOP, takes the terminal again
//   with the settings in force at the stop and tells ResumedAfterStop().
// A signal that was ignored when the terminal was taken stays ignored (a run
// under nohup, say). One instance at a time.
class PosixTerminalModes final : public TerminalModes {
 public:
  PosixTerminalModes() = default;
  ~PosixTerminalModes() override { Release(); }
  PosixTerminalModes(const PosixTerminalModes&) = delete;
  PosixTerminalModes& operator=(const PosixTerminalModes&) = delete;

  void Take() override;
  void NoteCursor(int row, int column) override;
  bool ResumedAfterStop() override;
  void Release() override;

 private:
  bool taken_ = false;
};

// The key wait's hold on the termination signals, so that one sent at "Hit
// any key" (kill, a CI cancel) ends the wait and then the process only once
// the terminal is given back and the stop line written:
// - HoldTerminationForKeyWait blocks them and, while the terminal is taken,
//   has their handler note the signal and return instead of ending the
//   process; the key wait's poll lets them in (TerminationAtKeyWait);
// - ReleaseTerminationHold, after a key, puts everything back as it was,
//   unless a signal was noted: then it stays held for EndByTerminationHeld;
// - EndByTerminationHeld ends the process by the noted signal, as if the
//   signal had never been caught; without one it does nothing.
void HoldTerminationForKeyWait();
int TerminationAtKeyWait();  // the signal noted, or 0
void ReleaseTerminationHold();
void EndByTerminationHeld();

// Sets standard input's terminal settings and keeps them as the settings in
// force, which a run continued after a stop puts back. Every change of the
// settings while the terminal is taken goes through here.
void ApplyInputSettings(const termios& settings);

}  // namespace quorvane::platform::posix
