/*
 * Draws a bordered text window by storing character and attribute pairs into video memory. One
 * call turns its arguments and the BIOS data into fields of the shared record state_, then draws
 * the frame once or as a series of growing rectangles. Each drawing builds three row images, and
 * each run of cells from them is clipped to the screen before it is stored. The lower steps take
 * their position, attribute and adapter details from state_, so these must be set before a run is
 * placed.
 */
#include "window/framed_window.h"

#include <algorithm>

#include "platform/screen_size.h"
#include "window/border_styles.h"

namespace quorvane::window {
namespace {

namespace pc = platform::pc;

// A real retrace comes within about a thousand reads; an unanswered port never
// changes, and must not hang the program.
constexpr int kMaxStatusReads = 4096;
// title_length is one byte, so the cap must come before the cast: a 260-character title would
// otherwise wrap to 4 and pass the fit test.
constexpr int kMaxTitleLength = 255;
// Compared as a number, not tested as a bit: 2 gives a shadow alone, 3 a shadow with growth.
constexpr std::uint8_t kShadowOptionAbove = 1;
constexpr std::uint8_t kGrowOption = 0x01;
constexpr std::uint8_t kBlank = ' ';

// Wraps instead of clamping: 256 becomes 0 and -1 becomes 255.
constexpr std::uint8_t LowByte(int value) { return static_cast<std::uint8_t>(value & 0xFF); }

}  // namespace

void FramedWindow::DrawFramedWindow(int left, int top, int right, int bottom,
                                    std::string_view title, int style, int options,
                                    int foreground, int background, int page) {
  state_.screen_columns = LowByte(hardware_.ReadBiosWord(pc::kBiosScreenColumns));
  state_.status_port =
      static_cast<std::uint16_t>(hardware_.ReadBiosWord(pc::kBiosCrtBasePort) + pc::kStatusPortDistance);
  const bool monochrome = (hardware_.ReadBiosByte(pc::kBiosEquipmentList) &
                           pc::kEquipmentVideoModeMask) == pc::kEquipmentMonochrome;
  // This choice also decides in PutCells whether the page offset and the retrace waits apply.
  state_.video_segment = monochrome ? pc::kMonochromeSegment : pc::kColourSegment;
  state_.border_style = LowByte(style);
  state_.page_offset = static_cast<std::uint16_t>((LowByte(page) * pc::kPageBytes) & 0xFFFF);

  const std::uint8_t fore = LowByte(foreground);
  const std::uint8_t back = LowByte(background);
  // Background goes in bits 4 to 6, blink in bit 7: foreground 30 on background 1 gives 16 + 128 +
  // 14 = 158.
  state_.window_attribute =
      static_cast<std::uint8_t>((back & 7) * 16 + ((fore & 0x10) != 0 ? 0x80 : 0) + (fore & 15));
  state_.shadow_attribute = static_cast<std::uint8_t>(fore & 15);

  // A title longer than any frame can never fit; it is left out like any other.
  state_.title_length = static_cast<std::uint8_t>(
      std::min<std::size_t>(title.size(), kMaxTitleLength));
  // Only a view is kept, so after the call State().title_text is readable only while the caller's
  // characters live.
  state_.title_text = title;
  state_.options = LowByte(options);

  state_.target_left = LowByte(left);
  state_.target_top = LowByte(top);
  state_.target_right = LowByte(right);
  state_.target_bottom = LowByte(bottom);
  const int target_left = state_.target_left;
  const int target_top = state_.target_top;
  const int target_right = state_.target_right;
  const int target_bottom = state_.target_bottom;
  // Tested on the wrapped bytes: left -1 with right 10 compares 255 with 10 and draws nothing.
  if (target_left > target_right || target_top > target_bottom) return;

  if ((state_.options & kGrowOption) == 0) {
    state_.current_left = state_.target_left;
    state_.current_top = state_.target_top;
    state_.current_right = state_.target_right;
    state_.current_bottom = state_.target_bottom;
    DrawFrame();
    return;
  }

  // Grow from a centre one or two cells wide and high, 3 columns and 1 row per
  // side per step; the start itself is never drawn. Signed arithmetic, so a
  // step below column 0 still meets its target.
  const int half_width = (target_right - target_left) / 2;
  const int half_height = (target_bottom - target_top) / 2;
  int current_left = target_left + half_width;
  int current_right = target_right - half_width;
  int current_top = target_top + half_height;
  int current_bottom = target_bottom - half_height;
  // For columns 10 to 20 and rows 5 to 10, the start is column 15, rows 7 to 8; the steps draw
  // 12-18 by 6-9, then 10-20 by 5-10. Testing at the end means a one-cell interior is still drawn
  // once.
  do {
    if (current_left != target_left) current_left = std::max(current_left - 3, target_left);
    if (current_right != target_right) current_right = std::min(current_right + 3, target_right);
    if (current_top != target_top) --current_top;
    if (current_bottom != target_bottom) ++current_bottom;
    state_.current_left = LowByte(current_left);
    state_.current_top = LowByte(current_top);
    state_.current_right = LowByte(current_right);
    state_.current_bottom = LowByte(current_bottom);
    DrawFrame();
  } while (current_left != target_left || current_right != target_right ||
           current_top != target_top || current_bottom != target_bottom);
}

// Relies on left <= right, which the caller's check and the growth steps keep, so width is at
// least 1. Cells past frame_width keep older contents and must not be drawn.
void FramedWindow::BuildRowImages() {
  const int requested_width = state_.current_right - state_.current_left + 1;
  const int width = std::min(requested_width, kRowImageCells - 2);
  state_.interior_width = static_cast<std::uint8_t>(width);
  state_.frame_width = static_cast<std::uint8_t>(width + 2);

  const BorderStyle& border = BorderStyleFor(state_.border_style);
  auto& top = state_.top_row_image;
  auto& interior = state_.interior_row_image;
  auto& bottom = state_.bottom_row_image;
  top[0] = border.top_left;
  interior[0] = border.vertical;
  bottom[0] = border.bottom_left;
  for (int cell = 1; cell <= width; ++cell) {
    top[cell] = border.horizontal;
    interior[cell] = kBlank;
    bottom[cell] = border.horizontal;
  }
  top[width + 1] = border.top_right;
  interior[width + 1] = border.vertical;
  bottom[width + 1] = border.bottom_right;

  // At least one horizontal piece stays between "]" and the corner.
  const int length = state_.title_length;
  // With width 10, a 7-character title fills cells 1 to 9 with its brackets and leaves cell 10 as
  // border; 8 characters do not fit.
  if (length != 0 && length + 2 < width) {
    top[1] = '[';
    for (int index = 0; index < length; ++index) {
      top[2 + index] = static_cast<std::uint8_t>(state_.title_text[index]);
    }
    top[length + 2] = ']';
  }
}

void FramedWindow::DrawFrame() {
  BuildRowImages();
  const int left = state_.current_left;
  const int top = state_.current_top;
  const int bottom = state_.current_bottom;
  const int frame_width = state_.frame_width;
  const bool shadow = state_.options > kShadowOptionAbove;

  // Leaves the shadow attribute in state_, so the window attribute must be set again before the
  // next frame run.
  auto place_side_shadow = [&](int row) {
    state_.write_attribute = state_.shadow_attribute;
    PlaceRun(row, left - 3, state_.side_shadow_text.data(), 2);
  };

  state_.write_attribute = state_.window_attribute;
  PlaceRun(top - 1, left - 1, state_.top_row_image.data(), frame_width);
  for (int row = top; row <= bottom; ++row) {
    if (shadow) place_side_shadow(row);
    state_.write_attribute = state_.window_attribute;
    PlaceRun(row, left - 1, state_.interior_row_image.data(), frame_width);
  }
  if (shadow) place_side_shadow(bottom + 1);
  state_.write_attribute = state_.window_attribute;
  PlaceRun(bottom + 1, left - 1, state_.bottom_row_image.data(), frame_width);
  if (shadow) {
    state_.write_attribute = state_.shadow_attribute;
    // Starts two columns left of the frame: with left 5 and an interior 10 wide, the frame spans
    // columns 4 to 15 and this row 2 to 13.
    PlaceRun(bottom + 2, left - 3, state_.shadow_row_text.data(), frame_width);
  }
}

// Clipping on the left also skips the hidden characters: column -1 with 12 cells stores 10, from
// the third character on, at columns 1 to 10. The limits also keep row and column within a byte.
void FramedWindow::PlaceRun(int row, int column, const std::uint8_t* characters, int count) {
  if (row < 1 || row > platform::kScreenRows) return;
  const int first = std::max(column, 1);
  const int last = std::min(column + count - 1, static_cast<int>(state_.screen_columns));
  if (last < first) return;
  state_.write_row = static_cast<std::uint8_t>(row);
  state_.write_column = static_cast<std::uint8_t>(first);
  PutCells(characters + (first - column), last - first + 1);
}

// Returns the same way whether the level came or the reads ran out, so the caller stores its cell
// in either case.
void FramedWindow::WaitForRetraceLevel(std::uint8_t level) {
  for (int reads = 0; reads < kMaxStatusReads; ++reads) {
    if ((hardware_.ReadPort(state_.status_port) & pc::kStatusRetrace) == level) return;
  }
}

void FramedWindow::PutCells(const std::uint8_t* characters, int count) {
  if (count == 0) return;
  // Kept wide: an offset past 64 KiB has no address in the segment and is not stored.
  long offset = ((static_cast<long>(state_.write_row) - 1) * state_.screen_columns +
                 (state_.write_column - 1)) * 2;
  const bool monochrome = state_.video_segment == pc::kMonochromeSegment;
  if (!monochrome) offset += state_.page_offset;
  const auto attribute_bits = static_cast<std::uint16_t>(state_.write_attribute << 8);
  for (int index = 0; index < count; ++index, offset += 2) {
    // Offsets only rise along the run, so no later cell could fit either.
    if (offset > 0xFFFE) return;
    const auto cell = static_cast<std::uint16_t>(attribute_bits | characters[index]);
    const auto address = static_cast<std::uint16_t>(offset);
    if (monochrome) {
      hardware_.StoreCell(state_.video_segment, address, cell);
      continue;
    }
    // Snow-free on a colour adapter: store just after a retrace begins, with
    // interrupts off so nothing delays the store past the retrace.
    hardware_.DisableInterrupts();
    // Waiting for the low level first skips a retrace already under way, which might end before
    // the store.
    WaitForRetraceLevel(0);
    WaitForRetraceLevel(pc::kStatusRetrace);
    hardware_.StoreCell(state_.video_segment, address, cell);
    hardware_.EnableInterrupts();
  }
}

}  // namespace quorvane::window
