#pragma once

#include <cstddef>
#include <string_view>

#include "platform/emulated_video_adapter.h"
#include "platform/screen_size.h"

namespace quorvane::session {

// The console layer of the session screens: text, counts and blanks at the
// console cursor of the adapter's visible page, always in attribute 07h.
// Rows 1 to 24 scroll; row 25 never does. The cursor may stand in column 81
// after a character in column 80, until the next character ends the line.
class Console {
 public:
  static constexpr int kRows = platform::kScreenRows;
  static constexpr int kColumns = platform::kScreenColumns;
  static constexpr int kLastScrollingRow = kRows - 1;
  static constexpr std::uint8_t kAttribute = 0x07;

  explicit Console(platform::EmulatedVideoAdapter& adapter) : adapter_(adapter) {}

  void MoveCursor(int row, int column);
  // Blanks every cell; the cursor goes to (1, 1).
  void ClearScreen();
  // Writes `text` at the cursor; a text that fits in one row is never split
  // over two. Tabs write blanks up to the next of columns 9, 17, 25, ...
  void PrintText(std::string_view text, bool end_line);
  // " <digits> ", then the line end.
  void PrintNumber(std::size_t count);
  void PrintBlanks(int count);
  // Blanks up to `column`, on the next row when the cursor is already past it.
  void TabToColumn(int column);

  // One character at the cursor, ending the line first when the row is full.
  void WriteCharacter(char character);
  // The cursor to column 1 of the next row, scrolling rows 1 to 24 on row 24.
  void EndLine();

  int row() const { return adapter_.Cursor().row; }
  int column() const { return adapter_.Cursor().column; }

 private:
  void ScrollUp();

  platform::EmulatedVideoAdapter& adapter_;
};

// The text PrintNumber shows for a count. Counts up to 99999 are shown whole;
// larger ones in thousands ("K") or millions ("M"), so that the text, with its
// blanks, never needs more than the seven cells that the window leaves after
// its labels.
std::string CountText(std::size_t count);

}  // namespace quorvane::session
