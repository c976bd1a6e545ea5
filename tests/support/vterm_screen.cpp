/*
 * Feeds terminal output to libvterm and reads back what the terminal would show. Feed passes bytes
 * to the parser, which updates libvterm's screen and calls OnTermProp and OnPushLine; these record
 * cursor visibility and scrolled lines in events_. CellAt and Text read the screen, and the cursor
 * methods read the terminal state. Rows and columns count from 1 here but from 0 in libvterm, so
 * the methods convert at each call.
 */
#include "support/vterm_screen.h"

#include <vterm.h>

#include <stdexcept>

namespace quorvane::testing {
namespace {

// The lead byte tells the length and each later byte carries six bits: U+2554 becomes E2 95 94.
void AppendUtf8(std::string& out, std::uint32_t code_point) {
  if (code_point < 0x80) {
    out += static_cast<char>(code_point);
  } else if (code_point < 0x800) {
    out += static_cast<char>(0xC0 | (code_point >> 6));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    out += static_cast<char>(0xE0 | (code_point >> 12));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code_point >> 18));
    out += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  }
}

// The default is tested first because libvterm marks it with a flag beside the colour's own type,
// so a default colour could also pass as indexed.
std::optional<int> PaletteIndex(const VTermColor& colour, bool is_default) {
  if (is_default) return std::nullopt;
  if (VTERM_COLOR_IS_INDEXED(&colour)) return colour.indexed.idx;
  return -1;  // an RGB colour: never sent by the program, so never equal to an expectation
}

int OnTermProp(VTermProp prop, VTermValue* value, void* user) {
  if (prop == VTERM_PROP_CURSORVISIBLE) {
    static_cast<VtermScreen::Events*>(user)->cursor_visible = value->boolean != 0;
  }
  return 1;
}

// Called when a line leaves the top of the screen; only the count matters, so the cells are
// ignored.
int OnPushLine(int /*columns*/, const VTermScreenCell* /*cells*/, void* user) {
  ++static_cast<VtermScreen::Events*>(user)->scrolled_lines;
  return 1;
}

const VTermScreenCallbacks kCallbacks = {
    .damage = nullptr,
    .moverect = nullptr,
    .movecursor = nullptr,
    .settermprop = OnTermProp,
    .bell = nullptr,
    .resize = nullptr,
    .sb_pushline = OnPushLine,
    .sb_popline = nullptr,
};

}  // namespace

VtermScreen::VtermScreen(int rows, int columns)
    : vterm_(vterm_new(rows, columns)), rows_(rows), columns_(columns) {
  if (vterm_ == nullptr) throw std::runtime_error("vterm_new failed");
  vterm_set_utf8(vterm_, 1);
  screen_ = vterm_obtain_screen(vterm_);
  // Set before the reset, so that the cursor visibility the reset announces reaches events_.
  // libvterm keeps the address of events_, so this object must not move while vterm_ is in use.
  vterm_screen_set_callbacks(screen_, &kCallbacks, &events_);
  vterm_screen_reset(screen_, 1);
}

VtermScreen::~VtermScreen() { vterm_free(vterm_); }

void VtermScreen::Feed(std::string_view bytes) {
  vterm_input_write(vterm_, bytes.data(), bytes.size());
  vterm_screen_flush_damage(screen_);
}

void VtermScreen::Resize(int rows, int columns) {
  vterm_set_size(vterm_, rows, columns);
  rows_ = rows;
  columns_ = columns;
}

TerminalCell VtermScreen::CellAt(int row, int column) const {
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
  TerminalCell result;
  // A cell may hold a base character with combining marks, ended by 0 when the array is not full;
  // all of them go into one glyph.
  for (int index = 0; index < VTERM_MAX_CHARS_PER_CELL && cell.chars[index] != 0; ++index) {
    AppendUtf8(result.glyph, cell.chars[index]);
  }
  // A cell never written to has no characters; the blank keeps later columns in place in Text.
  if (result.glyph.empty()) result.glyph.push_back(' ');
  result.foreground = PaletteIndex(cell.fg, VTERM_COLOR_IS_DEFAULT_FG(&cell.fg));
  result.background = PaletteIndex(cell.bg, VTERM_COLOR_IS_DEFAULT_BG(&cell.bg));
  result.blink = cell.attrs.blink != 0;
  return result;
}

std::string VtermScreen::Text(int first_row, int last_row, int last_column) const {
  std::string text;
  for (int row = first_row; row <= last_row; ++row) {
    for (int column = 1; column <= last_column; ++column) text += CellAt(row, column).glyph;
    text += '\n';
  }
  return text;
}

int VtermScreen::CursorRow() const {
  VTermPos position{};
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &position);
  return position.row + 1;
}

int VtermScreen::CursorColumn() const {
  VTermPos position{};
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &position);
  return position.col + 1;
}

}  // namespace quorvane::testing
