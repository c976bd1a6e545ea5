#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/screen_size.h"

namespace quorvane::window {

// Cells in one row image; bounds the frame width (interior width + 2).
inline constexpr int kRowImageCells = platform::kScreenColumns;

// The working record of one DrawFramedWindow call. Every field except the two
// blank texts is set afresh by each call before it is read, so nothing
// carries from one call to the next. Positions count from 1.
struct FrameState {
  // Interior of the frame being drawn now: the request, or the growing rectangle.
  std::uint8_t current_left = 0;
  std::uint8_t current_top = 0;
  std::uint8_t current_right = 0;
  std::uint8_t current_bottom = 0;
  // Screen position and attribute of the next run of cells PutCells stores.
  std::uint8_t write_row = 0;
  std::uint8_t write_column = 0;
  std::uint8_t write_attribute = 0;
  std::uint8_t shadow_attribute = 0;
  std::uint8_t window_attribute = 0;
  std::uint8_t title_length = 0;
  std::uint8_t interior_width = 0;  // W, at most kRowImageCells - 2 (wider frames are cut)
  std::uint8_t frame_width = 0;     // cells of each row image in use: W + 2
  std::string_view title_text;      // the caller's characters, read while building the top row
  std::uint8_t border_style = 0;
  std::uint8_t screen_columns = 0;  // from the BIOS data area
  std::uint16_t video_segment = 0;  // B000h monochrome, B800h otherwise
  std::uint16_t status_port = 0;
  std::uint16_t page_offset = 0;  // page x 4096, modulo 65536
  std::uint8_t options = 0;
  // The requested interior, which growth approaches.
  std::uint8_t target_left = 0;
  std::uint8_t target_top = 0;
  std::uint8_t target_right = 0;
  std::uint8_t target_bottom = 0;
  const std::array<std::uint8_t, 2> side_shadow_text{' ', ' '};
  std::array<std::uint8_t, kRowImageCells> top_row_image{};
  std::array<std::uint8_t, kRowImageCells> interior_row_image{};
  std::array<std::uint8_t, kRowImageCells> bottom_row_image{};
  const std::array<std::uint8_t, kRowImageCells> shadow_row_text = [] {
    std::array<std::uint8_t, kRowImageCells> blanks{};
    blanks.fill(' ');
    return blanks;
  }();
};

}  // namespace quorvane::window
