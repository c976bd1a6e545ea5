#pragma once

namespace quorvane::platform {

// Whatever shows the emulated screen to the user. The emulated memory is
// exact at every moment (only the line counters may trail it, see
// ConsoleScreens); the display may show changes later and coalesced, but
// shows the exact state once asked to by UpdateNow or Close.
class ScreenDisplay {
 public:
  virtual ~ScreenDisplay() = default;
  // The screen changed; cheap enough to call after every screen point.
  virtual void Update() = 0;
  // Shows the screen as it is now: before any wait.
  virtual void UpdateNow() = 0;
  // The run ends: shows the final state and gives the terminal back.
  virtual void Close() = 0;
  // Whether an Update now would draw: a caller with a change that is costly
  // to make and soon stale (a counter) can leave it for a later one.
  virtual bool RefreshDue() = 0;
};

}  // namespace quorvane::platform
