#pragma once

#include <cstdint>
#include <string_view>

#include "platform/pc_video_hardware.h"
#include "window/frame_state.h"

namespace quorvane::window {

// Draws framed, titled windows straight into text video memory. It reads the
// screen width and the kind of adapter from the BIOS data area on every call,
// does not move the cursor and saves nothing of what lies under the window.
class FramedWindow {
 public:
  explicit FramedWindow(platform::PcVideoHardware& hardware) : hardware_(hardware) {}

  // Draws a frame one cell outside the interior (left, top)-(right, bottom),
  // counted from 1, clears the interior to blanks, and sets `title` in
  // brackets into the top border when it fits whole (length + 2 < interior
  // width); otherwise the border stays plain. Only the low 8 bits of every
  // number are used.
  //   style:      0 blank, 1 single, 2 double, 3 double sides, 4..255 double top and bottom
  //   options:    bit 0 grows the window from its centre; a value above 1 adds a shadow
  //   foreground: 0..15, bit 4 blinks; background: low 3 bits
  //   page:       display page, colour adapters only
  // Inputs outside the screen are clipped: no cell is stored off the 25 rows
  // and the BIOS's column count. left > right or top > bottom draws nothing; a
  // frame wider than 80 cells is narrowed to 80.
  void DrawFramedWindow(int left, int top, int right, int bottom, std::string_view title,
                        int style, int options, int foreground, int background, int page);

  // The working record as the last call left it.
  const FrameState& State() const { return state_; }

 private:
  // Builds the row images for the current rectangle and writes frame, interior
  // and, when asked, the shadow, top to bottom.
  void DrawFrame();
  void BuildRowImages();
  // Clips a run of cells to the screen, sets the write position and stores it.
  void PlaceRun(int row, int column, const std::uint8_t* characters, int count);
  // Stores `count` cells from the write position, each in the write
  // attribute. The run must lie on the screen.
  void PutCells(const std::uint8_t* characters, int count);
  // Waits for bit 0 of the status register to read `level`; a register that
  // never changes is given up on after a bounded number of reads.
  void WaitForRetraceLevel(std::uint8_t level);

  platform::PcVideoHardware& hardware_;
  FrameState state_;
};

}  // namespace quorvane::window
