// Inputs outside the limits a caller should keep: the window clips, so that
// no cell is ever stored off the screen (25 rows by the BIOS's columns), and
// in particular a border past the last column never wraps into the next row.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

#include "platform/emulated_video_adapter.h"
#include "support/recording_video_hardware.h"
#include "support/screen_picture.h"
#include "window/framed_window.h"
#include "window/window_test_helpers.h"

namespace quorvane::window {
namespace {

namespace support = quorvane::testing;
using platform::EmulatedVideoAdapter;
using support::Picture;
using support::ScreenPicture;

struct LimitCase {
  const char* name;
  int left, top, right, bottom, options;
};

void PrintTo(const LimitCase& c, std::ostream* out) { *out << c.name; }

class WindowFramedWindowLimits : public ::testing::TestWithParam<LimitCase> {};

TEST_P(WindowFramedWindowLimits, StoresOnlyCellsOfTheClippedFrameAndShadow) {
  const LimitCase& c = GetParam();
  EmulatedVideoAdapter adapter;
  support::FillVisiblePage(adapter, test::kBackground);
  support::RecordingVideoHardware hardware(adapter);
  FramedWindow window(hardware);
  window.DrawFramedWindow(c.left, c.top, c.right, c.bottom, "Title", 2, c.options, 7, 0, 0);

  // The rectangle the frame and shadow cover, worked out from the inputs' low bytes.
  const int left = c.left & 0xFF, top = c.top & 0xFF, right = c.right & 0xFF, bottom = c.bottom & 0xFF;
  const auto stores = hardware.Stores();
  EXPECT_EQ(adapter.DroppedStoreCount(), 0u);
  if (left > right || top > bottom) {
    EXPECT_TRUE(stores.empty()) << "an empty interior draws nothing";
    return;
  }
  const bool shadow = (c.options & 0xFF) > 1;
  const int frame_width = std::min(right - left + 3, 80);
  const int first_row = std::max(top - 1, 1);
  const int last_row = std::min(bottom + 1 + (shadow ? 1 : 0), 25);
  const int first_column = std::max(left - 1 - (shadow ? 2 : 0), 1);
  const int last_column = std::min(left - 2 + frame_width, 80);
  ASSERT_FALSE(stores.empty());
  for (const auto& store : stores) {
    ASSERT_LT(store.offset, 25 * 80 * 2) << "off the screen";
    const auto [row, column] = test::PositionOf(store, 80);
    EXPECT_TRUE(row >= first_row && row <= last_row && column >= first_column && column <= last_column)
        << "store at " << row << "," << column;
  }
  // The visible part of the interior is drawn: its top-left cell, clipped.
  const int row = std::clamp(top, 1, 25);
  const int column = std::clamp(left, 1, 80);
  EXPECT_EQ(adapter.VisibleCell(row, column).attribute, 0x07);
}

INSTANTIATE_TEST_SUITE_P(
    WindowFramedWindowLimits, WindowFramedWindowLimits,
    ::testing::Values(LimitCase{"LeftBorderOffTheScreen", 1, 10, 20, 12, 0},
                      LimitCase{"RightBorderOffTheScreen", 60, 10, 80, 12, 0},
                      LimitCase{"InteriorPastTheLastColumn", 70, 10, 90, 12, 0},
                      LimitCase{"TopBorderAboveRow1", 10, 1, 20, 3, 0},
                      LimitCase{"BottomBorderBelowRow25", 10, 23, 20, 25, 0},
                      LimitCase{"InteriorBelowRow25", 10, 24, 20, 40, 0},
                      LimitCase{"ShadowOffTheLeft", 2, 10, 20, 12, 2},
                      LimitCase{"ShadowBelowRow25", 10, 20, 20, 24, 2},
                      LimitCase{"GrowingFromCornerToCorner", 1, 1, 80, 25, 3},
                      LimitCase{"GrowingFromColumn0", 0, 5, 9, 8, 1},
                      LimitCase{"WiderThanTheRowImages", 2, 5, 100, 7, 0},
                      LimitCase{"EveryEdgeAtOnce", 0, 0, 255, 255, 3},
                      LimitCase{"LowBytesOnly", 256 + 8, 256 + 15, 256 + 30, 256 + 18, 256 + 2},
                      LimitCase{"LeftPastRight", 20, 10, 10, 12, 1},
                      LimitCase{"TopPastBottom", 10, 12, 20, 10, 3},
                      LimitCase{"NegativeLeft", -5, 10, 20, 12, 0}),
    [](const ::testing::TestParamInfo<LimitCase>& param_info) { return std::string(param_info.param.name); });

TEST(WindowFramedWindowClipping, CutsBordersAtTheScreenEdgesWithoutWrapping) {
  EmulatedVideoAdapter adapter;
  support::FillVisiblePage(adapter, test::kBackground);
  FramedWindow window(adapter);
  window.DrawFramedWindow(75, 1, 80, 2, "", 1, 2, 7, 0, 0);
  // Blanks run to the right edge here, so the picture is spelt out with its line ends.
  EXPECT_EQ(ScreenPicture(adapter, {1, 4, 70, 80}),
            "··  │      \n"
            "··  │      \n"
            "··  └──────\n"
            "··        ·\n");
  EXPECT_EQ(ScreenPicture(adapter, {1, 4, 1, 3}), Picture(R"(
···
···
···
···
)")) << "column 81 is not column 1 of the next row";
}

TEST(WindowFramedWindowClipping, NarrowsAFrameWiderThan80CellsTo80) {
  EmulatedVideoAdapter adapter;
  FramedWindow window(adapter);
  window.DrawFramedWindow(2, 5, 100, 6, "", 1, 0, 7, 0, 0);
  EXPECT_EQ(ScreenPicture(adapter, {4, 4, 1, 80}), "┌" + [] {
    std::string line;
    for (int index = 0; index < 78; ++index) line += "─";
    return line;
  }() + "┐\n");
  EXPECT_EQ(window.State().frame_width, 80);
}

TEST(WindowFramedWindowClipping, DrawsNothingOnAScreenOfNoColumns) {
  EmulatedVideoAdapter adapter;
  adapter.WriteBiosWord(platform::pc::kBiosScreenColumns, 0);
  const auto before = adapter.ChangeCount();
  FramedWindow window(adapter);
  window.DrawFramedWindow(8, 15, 30, 18, "", 2, 3, 7, 0, 0);
  EXPECT_EQ(adapter.ChangeCount(), before);
}

// A status register that never changes (the BIOS names a port no adapter
// answers) must not hang the program; the cells are still stored.
TEST(WindowFramedWindowClipping, GivesUpWaitingOnAStatusPortThatNeverChanges) {
  EmulatedVideoAdapter adapter;
  adapter.WriteBiosWord(platform::pc::kBiosCrtBasePort, 0x0000);
  FramedWindow window(adapter);
  window.DrawFramedWindow(3, 3, 5, 3, "", 2, 0, 7, 0, 0);
  EXPECT_EQ(adapter.VisibleCell(2, 2).character, 201);
  EXPECT_EQ(adapter.VisibleCell(4, 6).character, 188);
  EXPECT_TRUE(adapter.InterruptsEnabled());
}

}  // namespace
}  // namespace quorvane::window
