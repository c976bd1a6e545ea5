#pragma once

#include "platform/emulated_video_adapter.h"
#include "platform/screen_display.h"
#include "platform/terminal_modes.h"
#include "platform/screen_renderer.h"

namespace quorvane::platform {

// The emulated screen shown on the user's terminal or console, on every host:
// the first update takes it over (the host's modes: echo off and the ways out
// that give it back; then the renderer clears it and hides the cursor), Close
// hands it back. Each update after the run was stopped and continued draws
// the whole screen anew.
class TerminalDisplay final : public ScreenDisplay {
 public:
  TerminalDisplay(const EmulatedVideoAdapter& adapter, ScreenRenderer& renderer,
                  TerminalModes& modes)
      : adapter_(adapter), renderer_(renderer), modes_(modes) {}

  void Update() override;
  void UpdateNow() override;
  void Close() override;
  bool RefreshDue() override;

 private:
  void TakeTerminal();
  void RepaintIfResumed();
  // Tells the signal handlers where the cursor belongs now.
  void NoteCursor();

  const EmulatedVideoAdapter& adapter_;
  ScreenRenderer& renderer_;
  TerminalModes& modes_;
  bool taken_ = false;
};

}  // namespace quorvane::platform
