#include "platform/screen_renderer.h"

#include <algorithm>

namespace quorvane::platform {
namespace {

constexpr std::uint8_t kDefaultColours = 0x07;

}  // namespace

void ScreenRenderer::Start() {
  display_size_ = output_.Size();
  Clear();
  output_.Flush();
  started_ = true;
}

void ScreenRenderer::Clear() {
  output_.Clear();
  repaint_ = false;
  // A cleared display shows blanks in its default colours, which is how 07h is shown.
  shown_.fill(ScreenCell{' ', kDefaultColours});
  drawn_rows_ = std::min(kRows, display_size_.rows);
  drawn_columns_ = std::min({kColumns, display_size_.columns, adapter_.ScreenColumns()});
}

void ScreenRenderer::MaybeRefresh() {
  if (!repaint_) {
    if (started_ && adapter_.ChangeCount() == drawn_change_count_) return;
    if (!RefreshDue()) return;
  }
  RefreshNow();
}

bool ScreenRenderer::RefreshDue() const {
  return repaint_ || !last_refresh_ || clock_.Now() - *last_refresh_ >= kRefreshInterval;
}

void ScreenRenderer::Repaint() {
  if (started_) repaint_ = true;
}

void ScreenRenderer::RefreshNow() {
  if (!started_) Start();
  const TerminalSize size = output_.Size();
  const int screen_columns = std::min({kColumns, size.columns, adapter_.ScreenColumns()});
  if (repaint_ || size != display_size_ || screen_columns != drawn_columns_) {
    // The display may have reflowed, been written on, or the screen width
    // changed: start from a clean slate.
    display_size_ = size;
    Clear();
  }

  std::array<ScreenCell, kColumns> wanted;
  for (int row = 0; row < drawn_rows_; ++row) {
    ScreenCell* shown = ShownRow(row);
    int first = -1;
    int last = -1;
    for (int column = 0; column < drawn_columns_; ++column) {
      wanted[static_cast<std::size_t>(column)] = adapter_.VisibleCell(row + 1, column + 1);
      if (wanted[static_cast<std::size_t>(column)] == shown[column]) continue;
      if (first < 0) first = column;
      last = column;
    }
    if (first < 0) continue;
    const auto columns = static_cast<std::size_t>(drawn_columns_);
    output_.DrawRow(row, first, last, std::span<const ScreenCell>(wanted.data(), columns),
                    std::span<const ScreenCell>(shown, columns));
    std::copy(wanted.begin() + first, wanted.begin() + last + 1, shown + first);
  }
  output_.PlaceCursor(adapter_.Cursor().shown ? std::optional(CursorPosition()) : std::nullopt);
  output_.Flush();
  drawn_change_count_ = adapter_.ChangeCount();
  last_refresh_ = clock_.Now();
}

void ScreenRenderer::Finish() {
  RefreshNow();
  // On a display with fewer rows than the console cursor's, the cursor would
  // stand on the screen's last row, in its text: the prompt goes below it,
  // at the start of a clean row.
  if (adapter_.Cursor().row > display_size_.rows) {
    output_.Finish(CellPosition{std::max(1, display_size_.rows) - 1, 0}, true);
  } else {
    output_.Finish(CursorPosition(), false);
  }
  started_ = false;
}

CellPosition ScreenRenderer::CursorPosition() const {
  const ConsoleCursor& cursor = adapter_.Cursor();
  return CellPosition{
      std::clamp(cursor.row, 1, std::max(1, display_size_.rows)) - 1,
      std::clamp(cursor.column, 1, std::max(1, std::min(kColumns, display_size_.columns))) - 1};
}

}  // namespace quorvane::platform
