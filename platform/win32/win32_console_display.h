#pragma once

#include <windows.h>

#include "platform/emulated_video_adapter.h"
#include "platform/monotonic_clock.h"
#include "platform/screen_display.h"
#include "platform/screen_renderer.h"
#include "platform/terminal_display.h"
#include "platform/win32/win32_console_cells.h"
#include "platform/win32/win32_console_control.h"

namespace quorvane::platform::win32 {

// The emulated screen in the console window of standard output, with every
// part it is made of: the console's cells, the host-neutral renderer and the
// console's modes. Members are made in order: each takes only those above it.
class Win32ConsoleDisplay final : public ScreenDisplay {
 public:
  Win32ConsoleDisplay(const EmulatedVideoAdapter& adapter, HANDLE output)
      : cells_(output), renderer_(adapter, cells_, clock_), display_(adapter, renderer_, modes_) {}

  void Update() override { display_.Update(); }
  void UpdateNow() override { display_.UpdateNow(); }
  void Close() override { display_.Close(); }
  bool RefreshDue() override { return display_.RefreshDue(); }

 private:
  Win32ConsoleCells cells_;
  SteadyClock clock_;
  Win32ConsoleModes modes_;
  ScreenRenderer renderer_;
  TerminalDisplay display_;
};

}  // namespace quorvane::platform::win32
