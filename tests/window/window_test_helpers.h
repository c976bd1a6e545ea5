#pragma once

#include <cstdint>
#include <vector>

#include "platform/emulated_video_adapter.h"
#include "support/recording_video_hardware.h"
#include "support/screen_picture.h"

namespace quorvane::window::test {

// What the window tests paint the screen with first, so every cell the window
// writes stands out: '·' in black on grey.
inline constexpr platform::ScreenCell kBackground{250, 0x70};

struct CellPosition {
  int row;
  int column;
};

// Screen position of a store on page 0 of a screen `columns` wide.
inline CellPosition PositionOf(const testing::HardwareEvent& store, int columns) {
  const int cell = store.offset / 2;
  return {cell / columns + 1, cell % columns + 1};
}

// The stores of a drawing cut into frames: each frame starts with its
// top-left corner, the first cell DrawFrame writes.
inline std::vector<std::vector<testing::HardwareEvent>> SplitIntoFrames(
    const std::vector<testing::HardwareEvent>& stores, std::uint8_t top_left_corner) {
  std::vector<std::vector<testing::HardwareEvent>> frames;
  for (const auto& store : stores) {
    if ((store.value & 0xFF) == top_left_corner || frames.empty()) frames.emplace_back();
    frames.back().push_back(store);
  }
  return frames;
}

// A picture of what some stores alone draw on a fresh background.
inline std::string PictureOfStores(const std::vector<testing::HardwareEvent>& stores,
                                   testing::ScreenRegion region) {
  platform::EmulatedVideoAdapter scratch;
  testing::FillVisiblePage(scratch, kBackground);
  for (const auto& store : stores) scratch.StoreCell(store.segment_or_port, store.offset, store.value);
  return testing::ScreenPicture(scratch, region);
}

}  // namespace quorvane::window::test
