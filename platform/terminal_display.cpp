/*
 * Drives the terminal's modes and the renderer in step: an update takes the terminal if needed,
 * turns a resume into a repaint, draws, then notes the cursor for a signal's use.
 */
#include "platform/terminal_display.h"

#include <algorithm>

#include "platform/screen_size.h"

namespace quorvane::platform {

void TerminalDisplay::TakeTerminal() {
  if (taken_) return;
  taken_ = true;
  // Modes come first, so a signal during the renderer's first clear already gives the terminal
  // back.
  modes_.Take();
  renderer_.Start();
}

void TerminalDisplay::RepaintIfResumed() {
  if (modes_.ResumedAfterStop()) renderer_.Repaint();
}

void TerminalDisplay::NoteCursor() {
  const ConsoleCursor& cursor = adapter_.Cursor();
  // A cursor past the last column, say 81, is noted as 80.
  modes_.NoteCursor(cursor.row, std::min(cursor.column, kScreenColumns));
}

bool TerminalDisplay::RefreshDue() {
  if (!taken_) return true;
  RepaintIfResumed();  // a repaint once the run is continued is due at once
  return renderer_.RefreshDue();
}

void TerminalDisplay::Update() {
  TakeTerminal();
  RepaintIfResumed();
  renderer_.MaybeRefresh();
  NoteCursor();
}

void TerminalDisplay::UpdateNow() {
  TakeTerminal();
  RepaintIfResumed();
  renderer_.RefreshNow();
  NoteCursor();
}

void TerminalDisplay::Close() {
  if (!taken_) return;
  RepaintIfResumed();
  renderer_.Finish();
  // Released only after the last drawing, which the signal handling thus still covers.
  modes_.Release();
  taken_ = false;
}

}  // namespace quorvane::platform
