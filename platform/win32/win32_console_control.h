#pragma once

#include "platform/terminal_modes.h"
#include "platform/termination_signals.h"

namespace quorvane::platform::win32 {

// The console control events that end a run: Ctrl-C, Ctrl-Break, closing the
// console window, logging off and shutting down. Once installed, each one
// gives the console back (input modes, cursor shown at the noted place) and
// then ends the process with STATUS_CONTROL_C_EXIT, as Windows' own handler
// ends it; while a file is being rewritten (a deferral) it takes effect once
// the file is closed. The handler runs on a thread of its own: everything it
// touches is guarded by the console lock. Once per process, from the factory.
void InstallConsoleControl();

// Keys typed before a console's input is first touched are echoed by a
// terminal under the console (Wine's); once touched, it takes them unseen.
// Touches standard input when it is a console; at the start and at Take().
void TouchConsoleInput();

// Holds the console lock for the life of one scope, so that no control event
// gives the console back in the middle of a drawing or a change of its modes.
class ConsoleHeld {
 public:
  ConsoleHeld();
  ~ConsoleHeld();
  ConsoleHeld(const ConsoleHeld&) = delete;
  ConsoleHeld& operator=(const ConsoleHeld&) = delete;
};

// The console's input modes while the run shows its screens: echo and line
// input off (keys typed wait unseen, as in the PC's keyboard buffer), given
// back at Release and at every control event. A console run is never stopped
// and continued, so nothing asks for a repaint. One instance at a time.
class Win32ConsoleModes final : public TerminalModes {
 public:
  Win32ConsoleModes() = default;
  ~Win32ConsoleModes() override { Release(); }
  Win32ConsoleModes(const Win32ConsoleModes&) = delete;
  Win32ConsoleModes& operator=(const Win32ConsoleModes&) = delete;

  void Take() override;
  void NoteCursor(int row, int column) override;
  bool ResumedAfterStop() override { return false; }
  void Release() override;

 private:
  bool taken_ = false;
};

// Holds the control events back while a file is rewritten (see InstallConsoleControl).
class Win32TerminationSignals final : public TerminationSignals {
 public:
  void Defer() override;
  void Allow() override;
  bool InterruptPending() override;
};

// Sets the console's input mode and keeps it as the mode in force; for the
// key wait, whose own mode a control event then replaces by the user's.
void ApplyInputMode(unsigned long mode);

// Whether the key wait is in progress: then Ctrl-C and Ctrl-Break are the
// key (a key event is put into the console's input to end the wait), not the
// end of the process. Windows itself gives Ctrl-C as a key without processed
// input; a console in a terminal (Wine) still raises the event.
void SetInKeyWait(bool waiting);
// Whether a Ctrl-C or Ctrl-Break came as the key since the last call; clears it.
bool TakeControlKey();
// Notes one that came as a key event (without processed input).
void NoteControlKey();

}  // namespace quorvane::platform::win32
