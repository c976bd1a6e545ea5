/*
 * Writes text cell by cell through the video adapter, which also holds the cursor, so this layer
 * keeps no position of its own. Printing goes through WriteCharacter, which wraps by way of
 * EndLine, which in turn scrolls when it must.
 */
#include "session/console.h"

#include <string>

namespace quorvane::session {
namespace {

constexpr int kTabWidth = 8;

}  // namespace

std::string CountText(std::size_t count) {
  constexpr std::size_t kWholeUpTo = 99'999;
  std::string digits;
  if (count <= kWholeUpTo) {
    digits = std::to_string(count);
  } else if (count / 1000 <= 9'999) {
    // Division drops the rest: 99999 stays whole, 123999 gives "123K", 9999999 gives "9999K" and
    // 10000000 gives "10M".
    digits = std::to_string(count / 1000) + "K";
  } else {
    digits = std::to_string(count / 1'000'000) + "M";
  }
  return " " + digits + " ";
}

void Console::MoveCursor(int row, int column) { adapter_.SetCursorPosition(row, column); }

void Console::ClearScreen() {
  for (int r = 1; r <= kRows; ++r) {
    for (int c = 1; c <= kColumns; ++c) adapter_.PutVisibleCell(r, c, {' ', kAttribute});
  }
  MoveCursor(1, 1);
}

void Console::WriteCharacter(char character) {
  if (column() > kColumns) EndLine();
  adapter_.PutVisibleCell(row(), column(), {static_cast<std::uint8_t>(character), kAttribute});
  MoveCursor(row(), column() + 1);
}

void Console::EndLine() {
  if (row() == kLastScrollingRow) {
    ScrollUp();
    MoveCursor(kLastScrollingRow, 1);
  } else if (row() >= kRows) {
    MoveCursor(kRows, 1);  // row 25 lies outside the scrolling region
  } else {
    MoveCursor(row() + 1, 1);
  }
}

void Console::ScrollUp() {
  // Top to bottom, so each row is read before it is overwritten.
  for (int r = 1; r < kLastScrollingRow; ++r) {
    for (int c = 1; c <= kColumns; ++c) adapter_.PutVisibleCell(r, c, adapter_.VisibleCell(r + 1, c));
  }
  for (int c = 1; c <= kColumns; ++c) adapter_.PutVisibleCell(kLastScrollingRow, c, {' ', kAttribute});
}

void Console::PrintText(std::string_view text, bool end_line) {
  // In column 72 there is room for 9, so a text of 10 starts a new row. The length is capped at 81
  // before the cast to int, which is enough to tell that it doesn't fit.
  const int room = kColumns + 1 - column();
  if (static_cast<int>(std::min<std::size_t>(text.size(), kColumns + 1)) > room && column() != 1) {
    EndLine();
  }
  for (const char character : text) {
    if (character == '\t') {
      // Writes at least one blank: a tab in column 9 goes on to 17.
      do {
        WriteCharacter(' ');
      } while (column() % kTabWidth != 1);
    } else {
      WriteCharacter(character);
    }
  }
  if (end_line) EndLine();
}

void Console::PrintNumber(std::size_t count) { PrintText(CountText(count), true); }

void Console::PrintBlanks(int count) {
  for (int i = 0; i < count; ++i) WriteCharacter(' ');
}

void Console::TabToColumn(int column_wanted) {
  // The wanted column must not exceed 81, the furthest the cursor gets; beyond that the loop would
  // wrap forever.
  if (column() > column_wanted) EndLine();
  while (column() < column_wanted) WriteCharacter(' ');
}

}  // namespace quorvane::session
