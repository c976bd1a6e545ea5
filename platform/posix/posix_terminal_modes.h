#pragma once

#include "platform/terminal_modes.h"

namespace quorvane::platform::posix {

// Echo off on standard input, and handlers for SIGINT, SIGTERM and SIGHUP
// that reset the terminal (settings, colours, cursor shown at the noted
// place) and then end the process by the same signal. One instance at a time.
class PosixTerminalModes final : public TerminalModes {
 public:
  PosixTerminalModes() = default;
  ~PosixTerminalModes() override { Release(); }
  PosixTerminalModes(const PosixTerminalModes&) = delete;
  PosixTerminalModes& operator=(const PosixTerminalModes&) = delete;

  void Take() override;
  void NoteCursor(int row, int column) override;
  void Release() override;

 private:
  bool taken_ = false;
};

}  // namespace quorvane::platform::posix
