#pragma once

namespace quorvane::platform {

// The terminal's own settings while the run shows its screens.
class TerminalModes {
 public:
  virtual ~TerminalModes() = default;
  // Turns echo off on standard input when it is a terminal: keys typed during
  // the run wait unseen, as in the PC's keyboard buffer. From here on every way
  // out gives the terminal back, Ctrl-C, Ctrl-\, SIGTERM and SIGHUP included,
  // and so does a stop (Ctrl-Z) until the run is continued.
  virtual void Take() = 0;
  // Where the terminal's cursor is to stand, 1-based, if a signal ends or
  // stops the run.
  virtual void NoteCursor(int row, int column) = 0;
  // True once after each time the run was stopped and continued (Ctrl-Z and
  // fg): others have written on the terminal meanwhile, so the whole screen
  // must be drawn again.
  virtual bool ResumedAfterStop() = 0;
  // Gives the terminal back: its settings as they were at Take().
  virtual void Release() = 0;
};

// For runs whose output is not a terminal.
class NoTerminalModes final : public TerminalModes {
 public:
  void Take() override {}
  void NoteCursor(int, int) override {}
  bool ResumedAfterStop() override { return false; }
  void Release() override {}
};

}  // namespace quorvane::platform
