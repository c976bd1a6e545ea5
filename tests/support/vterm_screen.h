#pragma once

#include <optional>
#include <string>
#include <string_view>

struct VTerm;
struct VTermScreen;

namespace quorvane::testing {

// One cell as the terminal emulator shows it.
struct TerminalCell {
  std::string glyph;              // UTF-8; an empty cell reads as " "
  std::optional<int> foreground;  // palette index 0..15, or nullopt for the default colour
  std::optional<int> background;
  bool blink = false;
};

// A real terminal emulator (libvterm) to feed program output into and read
// back what a user would see. Rows and columns count from 1.
class VtermScreen {
 public:
  VtermScreen(int rows, int columns);
  ~VtermScreen();
  VtermScreen(const VtermScreen&) = delete;
  VtermScreen& operator=(const VtermScreen&) = delete;

  void Feed(std::string_view bytes);
  void Resize(int rows, int columns);

  int Rows() const { return rows_; }
  int Columns() const { return columns_; }
  TerminalCell CellAt(int row, int column) const;
  // The glyphs of rows first_row..last_row, columns 1..last_column, each row ended by "\n".
  std::string Text(int first_row, int last_row, int last_column) const;

  int CursorRow() const;
  int CursorColumn() const;
  bool CursorVisible() const { return events_.cursor_visible; }
  // Lines the terminal scrolled off its top; a screen drawn in place never scrolls.
  int ScrolledLines() const { return events_.scrolled_lines; }

  // What libvterm reports through its callbacks.
  struct Events {
    bool cursor_visible = true;
    int scrolled_lines = 0;
  };

 private:
  VTerm* vterm_;
  VTermScreen* screen_;
  int rows_;
  int columns_;
  Events events_;
};

}  // namespace quorvane::testing
