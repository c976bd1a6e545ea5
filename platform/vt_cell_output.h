#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/cell_output.h"
#include "platform/terminal_sink.h"

namespace quorvane::platform {

// Cells as VT escape sequences and UTF-8 (or ASCII) glyphs, for a terminal.
//
// The terminal's bottom-right cell is written without ever letting the
// terminal wrap or scroll. Colours: the 16 PC colours map to the 8 ANSI
// colours and their bright forms, blink to SGR 5, and attribute 07h (light
// grey on black) to the terminal's own default colours, so the session's
// text stays readable on a light theme. No cell is ever sent as a raw control
// byte: see code_page_437.h for the glyphs.
//
// Invariant: `pen_`, `cursor_` and `cursor_visible_` are what the terminal's
// colours, cursor place and cursor visibility are once `out_` is sent, when
// known.
class VtCellOutput final : public CellOutput {
 public:
  VtCellOutput(TerminalSink& terminal, TerminalCharacterSet characters)
      : terminal_(terminal), characters_(characters) {}

  TerminalSize Size() override;
  void Clear() override;
  void DrawRow(int row, int first_column, int last_column, std::span<const ScreenCell> wanted,
               std::span<const ScreenCell> shown) override;
  void PlaceCursor(std::optional<CellPosition> at) override;
  void Flush() override;
  void Finish(CellPosition cursor, bool then_new_line) override;

 private:
  void DrawCell(CellPosition at, ScreenCell cell);
  // The terminal's last cell is written one to its left and then shifted in
  // by an insert, so that the terminal never wraps or scrolls.
  void DrawBottomRightCell(CellPosition at, ScreenCell cell, ScreenCell left_cell);
  void MoveTo(CellPosition at);
  void SetPen(std::uint8_t attribute);
  void HideCursor();

  TerminalSink& terminal_;
  TerminalCharacterSet characters_;
  TerminalSize size_;  // as the last Size() said
  std::string out_;
  std::optional<std::uint8_t> pen_;
  std::optional<CellPosition> cursor_;  // unknown after a write into the last column
  bool cursor_visible_ = true;
};

}  // namespace quorvane::platform
