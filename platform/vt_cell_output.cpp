#include "platform/vt_cell_output.h"

#include <array>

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

TerminalSize VtCellOutput::Size() {
  size_ = terminal_.Size();
  return size_;
}

void VtCellOutput::Clear() {
  // Whoever wrote meanwhile may have shown the cursor: hidden until placed.
  cursor_visible_ = true;
  HideCursor();
  out_ += "\x1b[0m\x1b[H\x1b[2J";
  pen_ = kDefaultColours;
  cursor_ = CellPosition{0, 0};
}

void VtCellOutput::DrawRow(int row, int first_column, int last_column,
                           std::span<const ScreenCell> wanted, std::span<const ScreenCell> shown) {
  const CellPosition corner{size_.rows - 1, size_.columns - 1};
  for (int column = first_column; column <= last_column; ++column) {
    const auto index = static_cast<std::size_t>(column);
    if (wanted[index] == shown[index]) continue;
    const CellPosition at{row, column};
    if (at == corner && column == 0) continue;  // a one-column terminal cannot show it safely
    HideCursor();
    if (at == corner) {
      DrawBottomRightCell(at, wanted[index], wanted[index - 1]);
    } else {
      DrawCell(at, wanted[index]);
    }
  }
}

void VtCellOutput::DrawCell(CellPosition at, ScreenCell cell) {
  MoveTo(at);
  SetPen(cell.attribute);
  if (characters_ == TerminalCharacterSet::kUtf8) {
    out_ += kCodePage437Utf8[cell.character];
  } else {
    out_ += kCodePage437Ascii[cell.character];
  }
  // In the last column the terminal waits to wrap; only a fresh move is safe.
  if (at.column + 1 >= size_.columns) {
    cursor_.reset();
  } else {
    cursor_ = CellPosition{at.row, at.column + 1};
  }
}

void VtCellOutput::DrawBottomRightCell(CellPosition at, ScreenCell cell, ScreenCell left_cell) {
  const CellPosition left{at.row, at.column - 1};
  DrawCell(left, cell);
  MoveTo(left);
  out_ += "\x1b[@";  // insert one blank: the cell just drawn moves into the last column
  DrawCell(left, left_cell);
}

void VtCellOutput::MoveTo(CellPosition at) {
  if (cursor_ == at) return;
  out_ += "\x1b[";
  AppendNumber(out_, at.row + 1);
  out_ += ';';
  AppendNumber(out_, at.column + 1);
  out_ += 'H';
  cursor_ = at;
}

void VtCellOutput::SetPen(std::uint8_t attribute) {
  if (pen_ == attribute) return;
  out_ += "\x1b[0";
  if ((attribute & kBlinkBit) != 0) out_ += ";5";
  if ((attribute & ~kBlinkBit) != kDefaultColours) {
    const int foreground = attribute & 0x0F;
    const int background = (attribute >> 4) & 0x07;
    out_ += ';';
    AppendNumber(out_, (foreground < 8 ? 30 : 90) + kPcToAnsiColour[foreground & 7]);
    out_ += ';';
    AppendNumber(out_, 40 + kPcToAnsiColour[background]);
  }
  out_ += 'm';
  pen_ = attribute;
}

void VtCellOutput::HideCursor() {
  if (!cursor_visible_) return;
  out_ += "\x1b[?25l";
  cursor_visible_ = false;
}

void VtCellOutput::PlaceCursor(std::optional<CellPosition> at) {
  if (!at) {
    HideCursor();
    return;
  }
  MoveTo(*at);
  if (!cursor_visible_) {
    out_ += "\x1b[?25h";
    cursor_visible_ = true;
  }
}

void VtCellOutput::Flush() {
  if (out_.empty()) return;
  terminal_.Write(out_);
  out_.clear();
}

void VtCellOutput::Finish(CellPosition cursor, bool then_new_line) {
  if (pen_ != kDefaultColours) {
    out_ += "\x1b[0m";
    pen_ = kDefaultColours;
  }
  PlaceCursor(cursor);
  // The cursor stands on the last row: scroll the display up one row under it.
  if (then_new_line) out_ += "\x1b[S";
  Flush();
}

}  // namespace quorvane::platform
