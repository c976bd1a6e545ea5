#pragma once

#include "platform/emulated_video_adapter.h"
#include "platform/screen_display.h"
#include "platform/terminal_modes.h"
#include "platform/terminal_renderer.h"

namespace quorvane::platform {

// The emulated screen shown on the user's terminal: the first update takes the
// terminal over (echo off, cursor hidden, cleared), Close hands it back. Each
// update after the run was stopped and continued draws the whole screen anew.
class TerminalDisplay final : public ScreenDisplay {
 public:
  TerminalDisplay(const EmulatedVideoAdapter& adapter, TerminalRenderer& renderer,
                  TerminalModes& modes)
      : adapter_(adapter), renderer_(renderer), modes_(modes) {}

  void Update() override;
  void UpdateNow() override;
  void Close() override;

 private:
  void TakeTerminal();
  void RepaintIfResumed();
  // Tells the signal handlers where the cursor belongs now.
  void NoteCursor();

  const EmulatedVideoAdapter& adapter_;
  TerminalRenderer& renderer_;
  TerminalModes& modes_;
  bool taken_ = false;
};

}  // namespace quorvane::platform
