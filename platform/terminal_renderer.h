#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/emulated_video_adapter.h"
#include "platform/monotonic_clock.h"
#include "platform/screen_size.h"
#include "platform/terminal_sink.h"

namespace quorvane::platform {

// Shows the visible page of an emulated adapter on a terminal, sending only
// the cells that differ from what the terminal shows.
//
// The screen stands in the terminal's top-left corner; a smaller terminal
// shows the part that fits. The terminal's bottom-right cell is written
// without ever letting the terminal wrap or scroll. Colours: the 16 PC
// colours map to the 8 ANSI colours and their bright forms, blink to SGR 5,
// and attribute 07h (light grey on black) to the terminal's own default
// colours, so the session's text stays readable on a light theme. No cell is
// ever sent as a raw control byte: see code_page_437.h for the glyphs.
//
// Invariant while started and no repaint is due: `shown_` holds what the
// terminal shows in the drawn region, and `pen_` / `terminal_cursor_` what the
// terminal's colours and cursor are, when known.
class TerminalRenderer {
 public:
  static constexpr std::chrono::nanoseconds kRefreshInterval{1'000'000'000 / 30};

  TerminalRenderer(const EmulatedVideoAdapter& adapter, TerminalSink& terminal,
                   MonotonicClock& clock, TerminalCharacterSet characters);

  // Takes over the terminal: default colours, cleared, cursor hidden. The
  // first refresh does this by itself when it has not been done.
  void Start();
  // Cheap enough to call after every change: does nothing when the adapter is
  // unchanged or the last refresh is less than kRefreshInterval ago. Call
  // RefreshNow() before any wait, so a pending change is not held back.
  void MaybeRefresh();
  // Brings the terminal to the adapter's exact state: cells, then the cursor,
  // shown at the console cursor only when the adapter shows it.
  void RefreshNow();
  // The last refresh, then the terminal is handed back: default colours and
  // the cursor shown at the console cursor. A later refresh starts afresh.
  void Finish();
  // What the terminal shows is no longer known (the run was stopped and
  // others wrote on it): the next refresh, MaybeRefresh too, clears it and
  // draws every cell, the colours and the cursor anew.
  void Repaint();

 private:
  struct Position {
    int row;     // from 0
    int column;  // from 0
    friend bool operator==(const Position&, const Position&) = default;
  };

  void ResetTerminal(std::string& out);
  void DrawCell(std::string& out, Position at, ScreenCell cell);
  // The terminal's last cell is written one to its left and then shifted in
  // by an insert, so that the terminal never wraps or scrolls.
  void DrawBottomRightCell(std::string& out, Position at, ScreenCell cell, ScreenCell left_cell);
  void MoveTo(std::string& out, Position at);
  void SetPen(std::string& out, std::uint8_t attribute);
  void HideCursor(std::string& out);
  void PlaceCursor(std::string& out, bool show);
  ScreenCell& Shown(Position at) { return shown_[static_cast<std::size_t>(at.row * kScreenColumns + at.column)]; }

  const EmulatedVideoAdapter& adapter_;
  TerminalSink& terminal_;
  MonotonicClock& clock_;
  TerminalCharacterSet characters_;

  bool started_ = false;
  bool repaint_ = false;
  TerminalSize terminal_size_;
  int drawn_rows_ = 0;
  int drawn_columns_ = 0;
  std::array<ScreenCell, kScreenRows * kScreenColumns> shown_{};
  std::optional<std::uint8_t> pen_;
  std::optional<Position> terminal_cursor_;  // unknown after a write into the last column
  bool terminal_cursor_visible_ = true;
  std::uint64_t drawn_change_count_ = 0;
  std::optional<std::chrono::nanoseconds> last_refresh_;
};

}  // namespace quorvane::platform
