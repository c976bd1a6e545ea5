#pragma once

#include <optional>
#include <span>

#include "platform/emulated_video_adapter.h"
#include "platform/terminal_sink.h"

namespace quorvane::platform {

// A place on the host's display, counted from 0 from its top-left corner.
struct CellPosition {
  int row = 0;
  int column = 0;
  friend bool operator==(const CellPosition&, const CellPosition&) = default;
};

// How one host puts cells on its display: escape sequences on a terminal,
// cell calls on a Windows console. The ScreenRenderer above it decides what
// to draw and when; an output only encodes, and keeps what it must know of
// its own device (colours in force, where its cursor stands).
//
// Every call of one refresh may be collected and sent at Flush(); nothing is
// ever drawn outside the region the renderer asked for.
class CellOutput {
 public:
  virtual ~CellOutput() = default;

  // The display's size in cells now; 25 x 80 when the host does not say.
  virtual TerminalSize Size() = 0;
  // Forgets whatever it knew of the display (others may have written on it),
  // hides the cursor and clears the display to blanks in attribute 07h.
  virtual void Clear() = 0;
  // Brings the cells [first_column, last_column] of `row` to `wanted`, which
  // holds the whole row from column 0; `shown` is what the display shows in
  // that row, so unchanged cells in between may be skipped or sent, as is
  // cheaper for the host. The renderer calls this only for rows with a change.
  virtual void DrawRow(int row, int first_column, int last_column,
                       std::span<const ScreenCell> wanted, std::span<const ScreenCell> shown) = 0;
  // Where the cursor is to be seen once this refresh is shown; nullopt hides it.
  virtual void PlaceCursor(std::optional<CellPosition> at) = 0;
  // Sends what this refresh collected.
  virtual void Flush() = 0;
  // Hands the display back: its own colours in force, the cursor shown at
  // `cursor`, then, with `then_new_line` (`cursor` is on the last row), the
  // display scrolled up one row under it, so the cursor stands on a clean
  // row below the text; sent at once.
  virtual void Finish(CellPosition cursor, bool then_new_line) = 0;
};

}  // namespace quorvane::platform
