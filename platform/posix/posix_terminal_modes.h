#pragma once

#include <termios.h>

#include "platform/terminal_modes.h"

namespace quorvane::platform::posix {

// Echo off on standard input, and signal handlers while the terminal is taken:
// - SIGINT, SIGTERM, SIGHUP and SIGQUIT reset the terminal (settings, colours,
//   cursor shown at the noted place) and then end the process by the same
//   signal;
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

// Sets standard input's terminal settings and keeps them as the settings in
// force, which a run continued after a stop puts back. Every change of the
// settings while the terminal is taken goes through here.
void ApplyInputSettings(const termios& settings);

}  // namespace quorvane::platform::posix
