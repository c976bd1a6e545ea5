#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>

#include "platform/cell_output.h"
#include "platform/emulated_video_adapter.h"
#include "platform/screen_size.h"
#include "platform/monotonic_clock.h"

namespace quorvane::platform {

// Shows the visible page of an emulated adapter on a host's display through
// a CellOutput, sending only the rows, and in them the span of cells, that
// differ from what the display shows. What is host-neutral of showing the
// screen lives here: the copy of the shown cells, the diff by rows, the cap
// on the refresh rate, the cursor's place, and the full repaint after others
// wrote on the display. The output encodes for its host.
//
// The screen stands in the display's top-left corner; a smaller display
// shows the part that fits.
//
// Invariant while started and no repaint is due: `shown_` holds what the
// display shows in the drawn region (drawn_rows_ x drawn_columns_).
class ScreenRenderer {
 public:
  static constexpr std::chrono::nanoseconds kRefreshInterval{1'000'000'000 / 30};

  // Keeps references only: `output` may be constructed after this object,
  // as long as it exists before the first call.
  ScreenRenderer(const EmulatedVideoAdapter& adapter, CellOutput& output, MonotonicClock& clock)
      : adapter_(adapter), output_(output), clock_(clock) {}

  // Takes over the display: cleared, cursor hidden. The first refresh does
  // this by itself when it has not been done.
  void Start();
  // Cheap enough to call after every change: does nothing when the adapter is
  // unchanged or the last refresh is less than kRefreshInterval ago. Call
  // RefreshNow() before any wait, so a pending change is not held back.
  void MaybeRefresh();
  // Whether MaybeRefresh would draw a change made now.
  bool RefreshDue() const;
  // Brings the display to the adapter's exact state: cells, then the cursor,
  // shown at the console cursor only when the adapter shows it.
  void RefreshNow();
  // The last refresh, then the display is handed back with the cursor shown
  // at the console cursor. A later refresh starts afresh.
  void Finish();
  // What the display shows is no longer known (the run was stopped and
  // others wrote on it): the next refresh, MaybeRefresh too, clears it and
  // draws every cell and the cursor anew.
  void Repaint();

 private:
  static constexpr int kRows = kScreenRows;
  static constexpr int kColumns = kScreenColumns;

  void Clear();
  // The console cursor on the display: it may stand past the last column, or
  // outside a small display.
  CellPosition CursorPosition() const;
  ScreenCell* ShownRow(int row) { return shown_.data() + row * kColumns; }

  const EmulatedVideoAdapter& adapter_;
  CellOutput& output_;
  MonotonicClock& clock_;

  bool started_ = false;
  bool repaint_ = false;
  TerminalSize display_size_;
  int drawn_rows_ = 0;
  int drawn_columns_ = 0;
  std::array<ScreenCell, kRows * kColumns> shown_{};
  std::uint64_t drawn_change_count_ = 0;
  std::optional<std::chrono::nanoseconds> last_refresh_;
};

}  // namespace quorvane::platform
