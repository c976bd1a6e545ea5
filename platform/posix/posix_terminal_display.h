#pragma once

#include "platform/emulated_video_adapter.h"
#include "platform/monotonic_clock.h"
#include "platform/posix/posix_terminal.h"
#include "platform/posix/posix_terminal_modes.h"
#include "platform/screen_display.h"
#include "platform/terminal_display.h"
#include "platform/terminal_renderer.h"

namespace quorvane::platform::posix {

// The emulated screen on the terminal of standard output, with every part it
// is made of: the terminal, the VT renderer and the termios and signal modes.
// Members are made in order: each takes only those above it.
class PosixTerminalDisplay final : public ScreenDisplay {
 public:
  PosixTerminalDisplay(const EmulatedVideoAdapter& adapter, int fd,
                       TerminalCharacterSet characters)
      : terminal_(fd),
        renderer_(adapter, terminal_, clock_, characters),
        display_(adapter, renderer_, modes_) {}

  void Update() override { display_.Update(); }
  void UpdateNow() override { display_.UpdateNow(); }
  void Close() override { display_.Close(); }
  bool RefreshDue() override { return display_.RefreshDue(); }

 private:
  PosixTerminalSink terminal_;
  SteadyClock clock_;
  PosixTerminalModes modes_;
  TerminalRenderer renderer_;
  TerminalDisplay display_;
};

}  // namespace quorvane::platform::posix
