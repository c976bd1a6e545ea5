#pragma once

namespace quorvane::platform {

// The terminal's own settings while the run shows its screens.
class TerminalModes {
 public:
  virtual ~TerminalModes() = default;
  // Turns echo off on standard input when it is a terminal: keys typed during
  // the run wait unseen, as in the PC's keyboard buffer. From here on every way
  // out gives the terminal back, Ctrl-C, SIGTERM and SIGHUP included.
  virtual void Take() = 0;
  // Where the terminal's cursor is to stand, 1-based, if a signal ends the run.
  virtual void NoteCursor(int row, int column) = 0;
  // Gives the terminal back: its settings as they were at Take().
  virtual void Release() = 0;
};

// For runs whose output is not a terminal.
class NoTerminalModes final : public TerminalModes {
 public:
  void Take() override {}
  void NoteCursor(int, int) override {}
  void Release() override {}
};

}  // namespace quorvane::platform
