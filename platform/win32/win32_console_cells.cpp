/*
 * Draws through a copy of the window kept in memory: DrawRow changes the copy and notes which
 * cells are out of date, and Flush writes them to the console in one call. Size has to come first,
 * since it sets the window's origin and the row width by which the cells are laid out, then Clear,
 * which allocates them. The cursor is only asked for by PlaceCursor and is moved, shown or hidden
 * in Flush.
 */
#include "platform/win32/win32_console_cells.h"

#include <algorithm>

#include "platform/code_page_437.h"
#include "platform/win32/win32_console_control.h"

namespace quorvane::platform::win32 {
namespace {

constexpr std::uint8_t kBlinkBit = 0x80;

// Attribute 0x9F goes out as 0x1F: a console would take the top bit for an intense background.
CHAR_INFO ConsoleCell(ScreenCell cell) {
  CHAR_INFO info{};
  info.Char.UnicodeChar = static_cast<WCHAR>(kCodePage437Utf16[cell.character]);
  info.Attributes = static_cast<WORD>(cell.attribute & ~kBlinkBit);
  return info;
}

}  // namespace

TerminalSize Win32ConsoleCells::Size() {
  CONSOLE_SCREEN_BUFFER_INFO screen{};
  if (!GetConsoleScreenBufferInfo(output_, &screen)) {
    origin_ = COORD{0, 0};
    size_ = TerminalSize{};
    return size_;
  }
  // The window may stand anywhere in a longer screen buffer. Its edges are inclusive, so Top 100
  // and Bottom 124 make 25 rows.
  origin_ = COORD{screen.srWindow.Left, screen.srWindow.Top};
  size_ = TerminalSize{screen.srWindow.Bottom - screen.srWindow.Top + 1,
                       screen.srWindow.Right - screen.srWindow.Left + 1};
  return size_;
}

void Win32ConsoleCells::Clear() {
  cells_.assign(static_cast<std::size_t>(size_.rows) * static_cast<std::size_t>(size_.columns),
                ConsoleCell(ScreenCell{' ', 0x07}));
  pending_ = Rectangle{0, 0, size_.rows - 1, size_.columns - 1};
  // Whoever wrote meanwhile may have moved or shown the cursor.
  cursor_.reset();
  // Unknown differs from both true and false, so the next Flush sets the visibility whatever it
  // is.
  cursor_visible_.reset();
  wanted_cursor_.reset();
}

void Win32ConsoleCells::Mark(int row, int first_column, int last_column) {
  if (!pending_) {
    pending_ = Rectangle{row, first_column, row, last_column};
    return;
  }
  // One bounding box: row 2, columns 5 to 9, and row 7, columns 0 to 3, become rows 2 to 7,
  // columns 0 to 9. The cells in between are rewritten with what they already show.
  pending_->top = std::min(pending_->top, row);
  pending_->bottom = std::max(pending_->bottom, row);
  pending_->left = std::min(pending_->left, first_column);
  pending_->right = std::max(pending_->right, last_column);
}

void Win32ConsoleCells::DrawRow(int row, int first_column, int last_column,
                                std::span<const ScreenCell> wanted, std::span<const ScreenCell>) {
  if (row >= size_.rows || first_column >= size_.columns) return;
  // `wanted` is indexed by screen column, not from `first_column`; what lies beyond the window is
  // cut off.
  last_column = std::min(last_column, size_.columns - 1);
  for (int column = first_column; column <= last_column; ++column) {
    cells_[static_cast<std::size_t>(row * size_.columns + column)] =
        ConsoleCell(wanted[static_cast<std::size_t>(column)]);
  }
  Mark(row, first_column, last_column);
}

void Win32ConsoleCells::PlaceCursor(std::optional<CellPosition> at) { wanted_cursor_ = at; }

void Win32ConsoleCells::Flush() {
  // The console lock is not recursive, so a caller must not hold it already.
  const ConsoleHeld held;
  if (pending_ && !cells_.empty()) {
    // Screen buffer coordinates: with the origin at row 100, pending row 3 is buffer row 103.
    SMALL_RECT region{static_cast<SHORT>(origin_.X + pending_->left),
                      static_cast<SHORT>(origin_.Y + pending_->top),
                      static_cast<SHORT>(origin_.X + pending_->right),
                      static_cast<SHORT>(origin_.Y + pending_->bottom)};
    WriteConsoleOutputW(output_, cells_.data(),
                        COORD{static_cast<SHORT>(size_.columns), static_cast<SHORT>(size_.rows)},
                        COORD{static_cast<SHORT>(pending_->left), static_cast<SHORT>(pending_->top)},
                        &region);
  }
  pending_.reset();

  const bool visible = wanted_cursor_.has_value();
  if (visible && cursor_ != wanted_cursor_) {
    SetConsoleCursorPosition(output_, COORD{static_cast<SHORT>(origin_.X + wanted_cursor_->column),
                                            static_cast<SHORT>(origin_.Y + wanted_cursor_->row)});
    cursor_ = wanted_cursor_;
  }
  if (cursor_visible_ != visible) {
    CONSOLE_CURSOR_INFO info{};
    // A size outside 1 to 100 would make SetConsoleCursorInfo fail, so a failed query still needs
    // one.
    if (!GetConsoleCursorInfo(output_, &info)) info.dwSize = 25;
    info.bVisible = visible ? TRUE : FALSE;
    SetConsoleCursorInfo(output_, &info);
    cursor_visible_ = visible;
  }
}

void Win32ConsoleCells::Finish(CellPosition cursor, bool then_new_line) {
  PlaceCursor(cursor);
  Flush();
  if (then_new_line) {
    DWORD written = 0;
    WriteConsoleW(output_, L"\n", 1, &written, nullptr);
  }
}

}  // namespace quorvane::platform::win32
