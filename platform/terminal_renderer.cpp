#include "platform/terminal_renderer.h"

#include <algorithm>

#include "platform/code_page_437.h"

namespace quorvane::platform {
namespace {

// PC colour order (black, blue, green, cyan, red, magenta, brown, grey) to
// ANSI order (black, red, green, yellow, blue, magenta, cyan, white).
constexpr std::array<int, 8> kPcToAnsiColour = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr std::uint8_t kDefaultColours = 0x07;
constexpr std::uint8_t kBlinkBit = 0x80;

void AppendNumber(std::string& out, int value) { out += std::to_string(value); }

}  // namespace

TerminalRenderer::TerminalRenderer(const EmulatedVideoAdapter& adapter, TerminalSink& terminal,
                                   MonotonicClock& clock, TerminalCharacterSet characters)
    : adapter_(adapter), terminal_(terminal), clock_(clock), characters_(characters) {}

void TerminalRenderer::Start() {
  std::string out;
  terminal_size_ = terminal_.Size();
  ResetTerminal(out);
  HideCursor(out);
  terminal_.Write(out);
  started_ = true;
}

void TerminalRenderer::ResetTerminal(std::string& out) {
  out += "\x1b[0m\x1b[H\x1b[2J";
  repaint_ = false;
  pen_ = kDefaultColours;
  terminal_cursor_ = Position{0, 0};
  // A cleared terminal shows blanks in its default colours, which is how 07h is shown.
  shown_.fill(ScreenCell{' ', kDefaultColours});
  drawn_rows_ = std::min(kScreenRows, terminal_size_.rows);
  drawn_columns_ = std::min({kScreenColumns, terminal_size_.columns, adapter_.ScreenColumns()});
}

void TerminalRenderer::MaybeRefresh() {
  if (!repaint_) {
    if (started_ && adapter_.ChangeCount() == drawn_change_count_) return;
    if (last_refresh_ && clock_.Now() - *last_refresh_ < kRefreshInterval) return;
  }
  RefreshNow();
}

void TerminalRenderer::Repaint() {
  if (started_) repaint_ = true;
}

void TerminalRenderer::RefreshNow() {
  if (!started_) Start();
  std::string out;
  const TerminalSize size = terminal_.Size();
  const int screen_columns = std::min({kScreenColumns, size.columns, adapter_.ScreenColumns()});
  if (repaint_) {
    // Whoever wrote meanwhile may have shown the cursor: hidden until placed.
    terminal_cursor_visible_ = true;
    HideCursor(out);
  }
  if (repaint_ || size != terminal_size_ || screen_columns != drawn_columns_) {
    // The terminal may have reflowed, been written on, or the screen width
    // changed: start from a clean slate.
    terminal_size_ = size;
    ResetTerminal(out);
  }

  const Position corner{terminal_size_.rows - 1, terminal_size_.columns - 1};
  for (int row = 0; row < drawn_rows_; ++row) {
    for (int column = 0; column < drawn_columns_; ++column) {
      const Position at{row, column};
      const ScreenCell wanted = adapter_.VisibleCell(row + 1, column + 1);
      if (Shown(at) == wanted) continue;
      if (at == corner && column == 0) continue;  // a one-column terminal cannot show it safely
      HideCursor(out);
      if (at == corner) {
        DrawBottomRightCell(out, at, wanted, adapter_.VisibleCell(row + 1, column));
      } else {
        DrawCell(out, at, wanted);
      }
    }
  }
  PlaceCursor(out, adapter_.Cursor().shown);
  if (!out.empty()) terminal_.Write(out);
  drawn_change_count_ = adapter_.ChangeCount();
  last_refresh_ = clock_.Now();
}

void TerminalRenderer::Finish() {
  RefreshNow();
  std::string out;
  if (pen_ != kDefaultColours) out += "\x1b[0m";
  PlaceCursor(out, true);
  if (!out.empty()) terminal_.Write(out);
  started_ = false;
}

void TerminalRenderer::DrawCell(std::string& out, Position at, ScreenCell cell) {
  MoveTo(out, at);
  SetPen(out, cell.attribute);
  if (characters_ == TerminalCharacterSet::kUtf8) {
    out += kCodePage437Utf8[cell.character];
  } else {
    out += kCodePage437Ascii[cell.character];
  }
  Shown(at) = cell;
  // In the last column the terminal waits to wrap; only a fresh move is safe.
  if (at.column + 1 >= terminal_size_.columns) {
    terminal_cursor_.reset();
  } else {
    terminal_cursor_ = Position{at.row, at.column + 1};
  }
}

void TerminalRenderer::DrawBottomRightCell(std::string& out, Position at, ScreenCell cell,
                                           ScreenCell left_cell) {
  const Position left{at.row, at.column - 1};
  DrawCell(out, left, cell);
  MoveTo(out, left);
  out += "\x1b[@";  // insert one blank: the cell just drawn moves into the last column
  DrawCell(out, left, left_cell);
  Shown(at) = cell;
}

void TerminalRenderer::MoveTo(std::string& out, Position at) {
  if (terminal_cursor_ == at) return;
  out += "\x1b[";
  AppendNumber(out, at.row + 1);
  out += ';';
  AppendNumber(out, at.column + 1);
  out += 'H';
  terminal_cursor_ = at;
}

void TerminalRenderer::SetPen(std::string& out, std::uint8_t attribute) {
  if (pen_ == attribute) return;
  out += "\x1b[0";
  if ((attribute & kBlinkBit) != 0) out += ";5";
  if ((attribute & ~kBlinkBit) != kDefaultColours) {
    const int foreground = attribute & 0x0F;
    const int background = (attribute >> 4) & 0x07;
    out += ';';
    AppendNumber(out, (foreground < 8 ? 30 : 90) + kPcToAnsiColour[foreground & 7]);
    out += ';';
    AppendNumber(out, 40 + kPcToAnsiColour[background]);
  }
  out += 'm';
  pen_ = attribute;
}

void TerminalRenderer::HideCursor(std::string& out) {
  if (!terminal_cursor_visible_) return;
  out += "\x1b[?25l";
  terminal_cursor_visible_ = false;
}

void TerminalRenderer::PlaceCursor(std::string& out, bool show) {
  if (!show) {
    HideCursor(out);
    return;
  }
  // The console cursor may stand past the last column, or outside a small terminal.
  const ConsoleCursor& cursor = adapter_.Cursor();
  const Position at{std::clamp(cursor.row, 1, std::max(1, terminal_size_.rows)) - 1,
                    std::clamp(cursor.column, 1, std::max(1, std::min(kScreenColumns, terminal_size_.columns))) - 1};
  MoveTo(out, at);
  if (!terminal_cursor_visible_) {
    out += "\x1b[?25h";
    terminal_cursor_visible_ = true;
  }
}

}  // namespace quorvane::platform
