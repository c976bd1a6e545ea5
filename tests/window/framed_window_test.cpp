/*
 * Draws framed windows into an emulated PC video adapter and checks the cells, the order of the
 * hardware accesses and the computed state that result. The fixture stacks a recorder between
 * window and adapter, so a test can read the finished screen from the adapter or the single stores
 * from the recorder. Tests of growth cut the recorded stores into frames at each top-left corner
 * and read the interior back from the corner positions. Tests that need another adapter kind,
 * width or page build their own adapter.
 */
#include "window/framed_window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/emulated_video_adapter.h"
#include "support/recording_video_hardware.h"
#include "support/screen_picture.h"
#include "window/window_test_helpers.h"

namespace quorvane::window {
namespace {

namespace support = quorvane::testing;
using platform::DisplayAdapterKind;
using platform::EmulatedVideoAdapter;
using platform::ScreenCell;
using support::HardwareEvent;
using support::Picture;
using support::ScreenPicture;
using support::ScreenRegion;
using test::kBackground;

// Rows 13 to 20, columns 5 to 33: the session's window with a margin.
constexpr ScreenRegion kAroundSessionWindow{13, 20, 5, 33};
// A cell takes two bytes and rows and columns count from 1, so row 14, column 7 lies at (13 * 80 +
// 6) * 2 = 2092. This holds for page 0 of an 80-column screen only.
constexpr std::uint16_t kTopLeftOfSessionWindow = ((14 - 1) * 80 + (7 - 1)) * 2;

// Shared set-up on a default adapter: drawing passes from window_ through hardware_, which records
// it, to adapter_, which holds the screen.
class WindowFramedWindow : public ::testing::Test {
 protected:
  // Paints through the adapter and not through the recorder, so the background does not show up
  // among the recorded events.
  WindowFramedWindow() { support::FillVisiblePage(adapter_, kBackground); }

  // The call the session makes for every file.
  void DrawSessionWindow(std::string_view title, int options = 0, int page = 0) {
    // The arguments give the interior, columns 8 to 30 and rows 15 to 18. The border lies one cell
    // outside it, so the frame covers columns 7 to 31 and rows 14 to 19: 25 x 6 cells.
    window_.DrawFramedWindow(8, 15, 30, 18, title, 2, options, 7, 0, page);
  }

  // The order of these three members matters: each is built from the one before it, and members
  // are initialised in the order they are declared.
  EmulatedVideoAdapter adapter_;
  support::RecordingVideoHardware hardware_{adapter_};
  FramedWindow window_{hardware_};
};

TEST_F(WindowFramedWindow, DrawsTheSessionWindowAsADoubleFrameInGrey) {
  DrawSessionWindow(" File: REPORT.PRG ");
  EXPECT_EQ(ScreenPicture(adapter_), Picture(R"(
················································································
················································································
················································································
················································································
················································································
················································································
················································································
················································································
················································································
················································································
················································································
················································································
················································································
······╔[ File: REPORT.PRG ]═══╗·················································
······║                       ║·················································
······║                       ║·················································
······║                       ║·················································
······║                       ║·················································
······╚═══════════════════════╝·················································
················································································
················································································
················································································
················································································
················································································
················································································
)"));
  // The glyph picture cannot show colours, so the attributes are checked apart: 07h on the whole
  // frame, with the background's 70h intact around it.
  EXPECT_EQ(support::AttributePicture(adapter_, {{0x07, '7'}, {0x70, '.'}}, kAroundSessionWindow),
            Picture(R"(
.............................
..7777777777777777777777777..
..7777777777777777777777777..
..7777777777777777777777777..
..7777777777777777777777777..
..7777777777777777777777777..
..7777777777777777777777777..
.............................
)"));
  EXPECT_EQ(adapter_.MemoryWord(kTopLeftOfSessionWindow), 0x07C9) << "201 in 07h at B800h, page 0";
  EXPECT_EQ(adapter_.DroppedStoreCount(), 0u);

  // The state keeps the values worked out for the last call: the interior is 30 - 8 + 1 = 23 wide,
  // and the two borders make the frame 25.
  const FrameState& state = window_.State();
  EXPECT_EQ(state.screen_columns, 80);
  EXPECT_EQ(state.video_segment, 0xB800);
  EXPECT_EQ(state.status_port, 0x03DA);
  EXPECT_EQ(state.interior_width, 23);
  EXPECT_EQ(state.frame_width, 25);
  EXPECT_EQ(state.title_length, 18);
}

TEST_F(WindowFramedWindow, PlacesATitleOnlyWhenItFitsWhole) {
  struct Case {
    std::string_view title;
    std::string top_border;  // row 14, columns 7 to 31
  };
  // A title needs its two brackets and at least one border piece after them, so its length plus 3
  // may not exceed the interior width. With 23 columns, 20 characters fit and 21 do not, although
  // 21 and the brackets would just fill the row. The last title is given an explicit length
  // because it contains a zero byte, which shows as a blank.
  const Case cases[] = {
      {" File: ABCDEFGH.PRG ", "╔[ File: ABCDEFGH.PRG ]═╗"},  // 20 characters: one piece is left
      {" File: ABCDEFGHI.PRG ", "╔═══════════════════════╗"},  // 21: left out whole
      {"", "╔═══════════════════════╗"},
      {"X", "╔[X]════════════════════╗"},
      {std::string_view("\x01\x00\x7F", 3), "╔[☺ ⌂]══════════════════╗"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.title));
    DrawSessionWindow(c.title);
    EXPECT_EQ(ScreenPicture(adapter_, {14, 14, 7, 31}), c.top_border + "\n");
  }
}

TEST_F(WindowFramedWindow, DrawsEachBorderStyleWithTheTitleTestInEveryStyle) {
  struct Case {
    int style;
    std::string_view title;
    std::string picture;  // rows 2 to 6, columns 2 to 7, around an interior of 4 x 2
  };
  const std::string style_4 = Picture(R"(
╒════╕
│    │
│    │
╘════╛
)");
  // Style 0 still writes its border, as blanks over the dots, and still carries a title. Styles
  // from 4 up draw alike, and only the low byte counts, so 257 is style 1.
  const Case cases[] = {
      {0, "", "      \n      \n      \n      \n"},
      {0, "T", " [T]  \n      \n      \n      \n"},
      {1, "", Picture(R"(
┌────┐
│    │
│    │
└────┘
)")},
      {2, "T", Picture(R"(
╔[T]═╗
║    ║
║    ║
╚════╝
)")},
      {3, "", Picture(R"(
╓────╖
║    ║
║    ║
╙────╜
)")},
      {4, "", style_4},
      {5, "", style_4},
      {100, "", style_4},
      {255, "", style_4},
      {256 + 1, "", Picture(R"(
┌────┐
│    │
│    │
└────┘
)")},
  };
  // The screen is not repainted between cases, so each drawing must also cover what the one before
  // it left, such as the title of style 2 before style 3.
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "style " << c.style << " title '" << c.title << "'");
    window_.DrawFramedWindow(3, 3, 6, 4, c.title, c.style, 0, 7, 0, 0);
    EXPECT_EQ(ScreenPicture(adapter_, {2, 5, 2, 7}), c.picture);
    EXPECT_EQ(ScreenPicture(adapter_, {1, 1, 1, 8}), "········\n") << "nothing above the frame";
  }
}

TEST_F(WindowFramedWindow, TakesTheAttributesFromTheLowBitsOfTheColours) {
  struct Case {
    int foreground;
    int background;
    std::uint8_t window_attribute;
    std::uint8_t shadow_attribute;
  };
  // The window attribute takes the low four bits of the foreground, the low three bits of the
  // background as bits 4 to 6, and bit 4 of the foreground as the blink bit 7. Foreground 23 is
  // 17h, which gives 87h; background 9 keeps only 1, which gives 17h. The shadow keeps just the
  // four foreground bits, on black.
  const Case cases[] = {
      {7, 0, 0x07, 0x07},   {23, 0, 0x87, 0x07},  {7, 9, 0x17, 0x07},  {263, 0, 0x07, 0x07},
      {14, 1, 0x1E, 0x0E},  {31, 7, 0xFF, 0x0F},  {16, 0, 0x80, 0x00}, {0, 255, 0x70, 0x00},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "foreground " << c.foreground << " background " << c.background);
    support::FillVisiblePage(adapter_, kBackground);
    window_.DrawFramedWindow(8, 15, 30, 18, "T", 2, 2, c.foreground, c.background, 0);
    for (int row = 14; row <= 19; ++row) {
      for (int column = 7; column <= 31; ++column) {
        ASSERT_EQ(adapter_.VisibleCell(row, column).attribute, c.window_attribute) << row << "," << column;
      }
    }
    // The shadow shows in columns 5 and 6 beside rows 15 to 19. In row 20 it is as wide as the
    // frame but two columns further left, so it runs from 5 to 29.
    for (int row = 15; row <= 20; ++row) {
      for (int column = 5; column <= (row == 20 ? 29 : 6); ++column) {
        ASSERT_EQ(adapter_.VisibleCell(row, column), (ScreenCell{' ', c.shadow_attribute}))
            << row << "," << column;
      }
    }
  }
}

TEST_F(WindowFramedWindow, CastsAShadowTwoColumnsLeftAndOneRowDown) {
  // Yellow on blue tells window from shadow by attribute, 1Eh against 0Eh. With the session's grey
  // on black both would be 07h.
  window_.DrawFramedWindow(8, 15, 30, 18, "", 2, 2, 14, 1, 0);
  EXPECT_EQ(support::AttributePicture(adapter_, {{0x1E, 'w'}, {0x0E, 's'}, {0x70, '.'}},
                                      {13, 21, 3, 33}),
            Picture(R"(
...............................
....wwwwwwwwwwwwwwwwwwwwwwwww..
..sswwwwwwwwwwwwwwwwwwwwwwwww..
..sswwwwwwwwwwwwwwwwwwwwwwwww..
..sswwwwwwwwwwwwwwwwwwwwwwwww..
..sswwwwwwwwwwwwwwwwwwwwwwwww..
..sswwwwwwwwwwwwwwwwwwwwwwwww..
..sssssssssssssssssssssssss....
...............................
)"));
  // Repainted so that the blanks of the second shadow stand out from the dots and cannot be left
  // over from the first drawing.
  support::FillVisiblePage(adapter_, kBackground);
  DrawSessionWindow("", 2);
  EXPECT_EQ(ScreenPicture(adapter_, {13, 21, 3, 33}), Picture(R"(
·······························
····╔═══════════════════════╗··
··  ║                       ║··
··  ║                       ║··
··  ║                       ║··
··  ║                       ║··
··  ╚═══════════════════════╝··
··                         ····
·······························
)"));
}

TEST_F(WindowFramedWindow, GrowsFromTheCentreInFourFramesWithoutDrawingTheStart) {
  DrawSessionWindow(" File: A ", 1);
  // Style 2 starts a frame with character 201, which occurs nowhere else in these drawings, so it
  // marks the cuts.
  const auto frames = test::SplitIntoFrames(hardware_.Stores(), 201);
  const std::string expected[] = {
      // The title needs an interior of 12; the first frame, 7 wide, goes without it.
      Picture(R"(
·····························
··········╔═══════╗··········
··········║       ║··········
··········║       ║··········
··········║       ║··········
··········║       ║··········
··········╚═══════╝··········
·····························
)"),
      Picture(R"(
·····························
·······╔[ File: A ]══╗·······
·······║             ║·······
·······║             ║·······
·······║             ║·······
·······║             ║·······
·······╚═════════════╝·······
·····························
)"),
      Picture(R"(
·····························
····╔[ File: A ]════════╗····
····║                   ║····
····║                   ║····
····║                   ║····
····║                   ║····
····╚═══════════════════╝····
·····························
)"),
      Picture(R"(
·····························
··╔[ File: A ]════════════╗··
··║                       ║··
··║                       ║··
··║                       ║··
··║                       ║··
··╚═══════════════════════╝··
·····························
)"),
  };
  ASSERT_EQ(frames.size(), std::size(expected));
  for (std::size_t index = 0; index < frames.size(); ++index) {
    SCOPED_TRACE(::testing::Message() << "frame " << index + 1);
    // Each frame is replayed alone on a fresh background, so a cell it failed to store would show
    // as a dot and not be hidden by an earlier frame.
    EXPECT_EQ(test::PictureOfStores(frames[index], kAroundSessionWindow), expected[index]);
  }
  EXPECT_EQ(ScreenPicture(adapter_, kAroundSessionWindow), expected[3]);
}

// Interior of a frame, read back from where its corners were stored.
struct Interior {
  int left, right, top, bottom;
  friend bool operator==(const Interior&, const Interior&) = default;
};

// Three corners are enough: 201 gives left and top, 187 gives right and 200 gives bottom, each one
// cell inside the corner. This works for style 2 on page 0 of an 80-column screen; a corner that
// was not stored leaves its fields at zero.
Interior InteriorOf(const std::vector<HardwareEvent>& frame) {
  Interior interior{};
  for (const auto& store : frame) {
    const auto [row, column] = test::PositionOf(store, 80);
    switch (store.value & 0xFF) {
      case 201: interior.left = column + 1; interior.top = row + 1; break;
      case 187: interior.right = column - 1; break;
      case 200: interior.bottom = row - 1; break;
      default: break;
    }
  }
  return interior;
}

TEST_F(WindowFramedWindow, GrowsInAsManyFramesAsTheLongerWayNeeds) {
  struct Case {
    Interior target;
    std::size_t frames;  // the largest of 1, ceil(half width / 3) and half height
    Interior first;
  };
  // Growth starts at the centre, one cell or two for an even size, and each step adds up to three
  // columns and one row on every side, stopping at the target. For columns 8 to 30 the centre is
  // 19, and the left edge goes 16, 13, 10, 8: four frames. Columns 10 to 12 by rows 5 to 20 need
  // one step across but seven down, from rows 12 and 13.
  const Case cases[] = {
      {{8, 30, 15, 18}, 4, {16, 22, 15, 18}},
      {{10, 10, 10, 10}, 1, {10, 10, 10, 10}},
      {{8, 31, 15, 18}, 4, {16, 23, 15, 18}},  // even width: starts from columns 19 and 20
      {{2, 79, 2, 24}, 13, {37, 44, 12, 14}},
      {{10, 12, 5, 20}, 7, {10, 12, 11, 14}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.target.left << "-" << c.target.right << " x "
                                      << c.target.top << "-" << c.target.bottom);
    hardware_.Clear();
    window_.DrawFramedWindow(c.target.left, c.target.top, c.target.right, c.target.bottom, "", 2, 1,
                             7, 0, 0);
    const auto frames = test::SplitIntoFrames(hardware_.Stores(), 201);
    ASSERT_EQ(frames.size(), c.frames);
    EXPECT_EQ(InteriorOf(frames.front()), c.first);
    EXPECT_EQ(InteriorOf(frames.back()), c.target);
  }
}

TEST_F(WindowFramedWindow, OptionsChooseGrowthAndShadow) {
  struct Case {
    int options;
    std::size_t frames;
    bool shadow;
  };
  // Only the low byte counts. An odd value grows the window, and a value above 1 casts the shadow;
  // that is not a test of bit 1, since 4 and 5 cast one too. So 257 acts as 1 and 258 as 2.
  const Case cases[] = {
      {0, 1, false}, {1, 4, false}, {2, 1, true},  {3, 4, true},   {4, 1, true},
      {5, 4, true},  {6, 1, true},  {7, 4, true},  {257, 4, false}, {258, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "options " << c.options);
    hardware_.Clear();
    window_.DrawFramedWindow(8, 15, 30, 18, "", 2, c.options, 14, 1, 0);
    const auto frames = test::SplitIntoFrames(hardware_.Stores(), 201);
    ASSERT_EQ(frames.size(), c.frames);
    // Every step draws its own shadow: two side cells per row from the top of
    // the interior to the bottom border, and the row below, frame-wide.
    for (const auto& frame : frames) {
      const Interior interior = InteriorOf(frame);
      // A shadow cell is a blank in 0Eh. The window's own blanks are stored in 1Eh, so they are
      // not counted.
      const auto shadow_cells = std::count_if(frame.begin(), frame.end(), [](const HardwareEvent& store) {
        return store.value == 0x0E20;
      });
      const long frame_width = interior.right - interior.left + 3;
      // For the full window this is 2 * (18 - 15 + 2) = 10 side cells and 25 below, 35 in all; the
      // first growing frame, with interior columns 16 to 22, has 10 + 9 = 19.
      EXPECT_EQ(shadow_cells, c.shadow ? 2 * (interior.bottom - interior.top + 2) + frame_width : 0);
    }
  }
}

TEST_F(WindowFramedWindow, StoresEachColourCellJustAfterARetraceBeginsWithInterruptsOff) {
  DrawSessionWindow(" File: A ");
  using Kind = HardwareEvent::Kind;
  int cells = 0;
  const auto& events = hardware_.Events();
  std::size_t index = 0;
  while (index < events.size() && events[index].kind == Kind::kBiosRead) ++index;
  // One pass takes the events of one cell: interrupts off, status reads, store, interrupts on. A
  // BIOS read between cells would fail the first check.
  while (index < events.size()) {
    SCOPED_TRACE(::testing::Message() << "cell " << cells);
    ASSERT_EQ(events[index++].kind, Kind::kDisableInterrupts);
    std::string retrace_bits;  // bit 0 of each status read since interrupts went off
    while (index < events.size() && events[index].kind == Kind::kPortRead) {
      EXPECT_EQ(events[index].segment_or_port, 0x03DA);
      retrace_bits += (events[index].value & 1) != 0 ? '1' : '0';
      ++index;
    }
    ASSERT_GE(retrace_bits.size(), 2u);
    // Seeing the bit set is not enough, as that retrace may be almost over. The last two reads
    // must be a 0 and then a 1, which leaves the store the whole retrace. Interrupts stay off so
    // that none can use up that time between the read and the store.
    EXPECT_EQ(retrace_bits.substr(retrace_bits.size() - 2), "01") << "a retrace has just begun";
    // Guards the two reads of events that follow, so a recording cut short fails here and does not
    // run past the end.
    ASSERT_LT(index + 1, events.size());
    EXPECT_EQ(events[index++].kind, Kind::kStore);
    EXPECT_EQ(events[index++].kind, Kind::kEnableInterrupts);
    ++cells;
  }
  EXPECT_EQ(cells, 6 * 25);
  EXPECT_TRUE(adapter_.InterruptsEnabled());
}

TEST(WindowFramedWindowMonochrome, StoresAtB000WithoutWaitsOrInterruptControlAndIgnoresThePage) {
  EmulatedVideoAdapter adapter({DisplayAdapterKind::kMonochrome, 80});
  support::RecordingVideoHardware hardware(adapter);
  FramedWindow window(hardware);
  window.DrawFramedWindow(8, 15, 30, 18, " File: REPORT.PRG ", 2, 0, 7, 0, 3);

  std::size_t stores = 0;
  for (const auto& event : hardware.Events()) {
    EXPECT_TRUE(event.kind == HardwareEvent::Kind::kStore || event.kind == HardwareEvent::Kind::kBiosRead);
    if (event.kind == HardwareEvent::Kind::kStore) {
      ++stores;
      EXPECT_EQ(event.segment_or_port, 0xB000);
    }
  }
  EXPECT_EQ(stores, 6u * 25u);
  EXPECT_EQ(adapter.DroppedStoreCount(), 0u);
  EXPECT_EQ(adapter.MemoryWord(kTopLeftOfSessionWindow), 0x07C9) << "page 3 draws where page 0 does";
  EXPECT_EQ(ScreenPicture(adapter, {14, 19, 7, 31}), Picture(R"(
╔[ File: REPORT.PRG ]═══╗
║                       ║
║                       ║
║                       ║
║                       ║
╚═══════════════════════╝
)"));
}

TEST_F(WindowFramedWindow, OffsetsEveryCellByThePageOnColour) {
  struct Case {
    int page;
    long page_offset;  // -1: beyond the 32 KiB of a colour adapter
  };
  // The page is the low four bits times 4096 bytes: 19 and 259 both give page 3, at 12288. Page 7
  // is the last that fits in 32 KiB; page 8 would begin at 32768, so all 150 stores are dropped.
  const Case cases[] = {
      {0, 0}, {3, 12288}, {7, 28672}, {8, -1}, {15, -1}, {16, 0}, {19, 12288}, {256 + 3, 12288},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "page " << c.page);
    // A new adapter for each case starts the drop and change counts at zero and leaves page 0 as
    // blanks in 07h, which the last check relies on.
    EmulatedVideoAdapter adapter;
    FramedWindow window(adapter);
    window.DrawFramedWindow(8, 15, 30, 18, "", 2, 0, 7, 0, c.page);
    if (c.page_offset < 0) {
      EXPECT_EQ(adapter.DroppedStoreCount(), 6u * 25u);
      EXPECT_EQ(adapter.ChangeCount(), 0u);
      continue;
    }
    EXPECT_EQ(adapter.DroppedStoreCount(), 0u);
    const auto base = static_cast<std::size_t>(c.page_offset);
    EXPECT_EQ(adapter.MemoryWord(base + kTopLeftOfSessionWindow), 0x07C9);
    EXPECT_EQ(adapter.MemoryWord(base + ((19 - 1) * 80 + (31 - 1)) * 2), 0x07BC) << "bottom-right 188";
    if (base != 0) {
      EXPECT_EQ(adapter.MemoryWord(kTopLeftOfSessionWindow), 0x0720) << "page 0 untouched";
    }
  }
}

TEST(WindowFramedWindowColumns, LaysOutRowsOf40ColumnsButKeepsPagesOf4096Bytes) {
  EmulatedVideoAdapter adapter({DisplayAdapterKind::kColour, 40});
  // Must come before the fill and the picture, which both work on the visible page.
  adapter.SetVisiblePage(1);
  support::FillVisiblePage(adapter, kBackground);
  FramedWindow window(adapter);
  window.DrawFramedWindow(8, 15, 30, 18, "", 1, 0, 7, 0, 1);
  // Page 1 starts at 4096, and row 14, column 7 adds (13 * 40 + 6) * 2 = 1052. The same column one
  // row down is 80 bytes further on.
  EXPECT_EQ(adapter.MemoryWord(4096 + ((14 - 1) * 40 + (7 - 1)) * 2), 0x07DA);
  EXPECT_EQ(adapter.MemoryWord(4096 + ((15 - 1) * 40 + (7 - 1)) * 2), 0x07B3) << "a row is 80 bytes";
  EXPECT_EQ(ScreenPicture(adapter, {13, 20, 1, 40}), Picture(R"(
········································
······┌───────────────────────┐·········
······│                       │·········
······│                       │·········
······│                       │·········
······│                       │·········
······└───────────────────────┘·········
········································
)"));
}

TEST_F(WindowFramedWindow, ReadsTheBiosOnEveryCallAndCarriesNothingOver) {
  DrawSessionWindow(" File: A ");
  // Changed between two calls on the same window, so a width kept from the first call would put
  // the corner at 162 instead of 82.
  adapter_.WriteBiosWord(platform::pc::kBiosScreenColumns, 40);
  window_.DrawFramedWindow(3, 3, 6, 3, "", 1, 0, 7, 0, 0);
  EXPECT_EQ(adapter_.MemoryWord(((2 - 1) * 40 + (2 - 1)) * 2), 0x07DA) << "laid out with 40 columns";

  adapter_.WriteBiosWord(platform::pc::kBiosScreenColumns, 80);
  DrawSessionWindow("");
  EXPECT_EQ(ScreenPicture(adapter_, {14, 14, 7, 31}), "╔═══════════════════════╗\n")
      << "the earlier title must not come back";

  // The equipment list now says monochrome: the stores go to B000h, which a
  // colour adapter does not have.
  adapter_.WriteBiosByte(platform::pc::kBiosEquipmentList, 0x30);
  DrawSessionWindow("");
  // The count runs over the adapter's whole life, so 150 also shows that the three earlier
  // drawings dropped nothing.
  EXPECT_EQ(adapter_.DroppedStoreCount(), 6u * 25u);
  EXPECT_EQ(window_.State().video_segment, 0xB000);
}

}  // namespace
}  // namespace quorvane::window
