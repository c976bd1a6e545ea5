#pragma once

#include <windows.h>

#include <optional>
#include <vector>

#include "platform/cell_output.h"

namespace quorvane::platform::win32 {

// Cells drawn into the console's visible window with WriteConsoleOutputW: the
// code page 437 glyphs as UTF-16 and the PC attributes as console attributes,
// which are the PC's own bits (blink, which a console cannot show, is left
// out). One rectangle per refresh; the cursor with SetConsoleCursorPosition
// and SetConsoleCursorInfo. No virtual-terminal sequence is ever written.
//
// Invariant: `cells_` holds what the visible window shows once the pending
// rectangle is written; `cursor_` and `cursor_visible_` what the console's
// cursor is, when known.
class Win32ConsoleCells final : public CellOutput {
 public:
  explicit Win32ConsoleCells(HANDLE output) : output_(output) {}

  TerminalSize Size() override;
  void Clear() override;
  void DrawRow(int row, int first_column, int last_column, std::span<const ScreenCell> wanted,
               std::span<const ScreenCell> shown) override;
  void PlaceCursor(std::optional<CellPosition> at) override;
  void Flush() override;
  void Finish(CellPosition cursor, bool then_new_line) override;

 private:
  struct Rectangle {
    int top, left, bottom, right;
  };
  void Mark(int row, int first_column, int last_column);

  HANDLE output_;
  TerminalSize size_;  // of the visible window, as the last Size() said
  COORD origin_{0, 0};  // the visible window's top-left cell in the screen buffer
  std::vector<CHAR_INFO> cells_;
  std::optional<Rectangle> pending_;
  std::optional<CellPosition> wanted_cursor_;
  std::optional<CellPosition> cursor_;
  std::optional<bool> cursor_visible_;
};

}  // namespace quorvane::platform::win32
