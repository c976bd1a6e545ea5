/*
 * Drives an emulated text-mode video adapter in colour and monochrome setups and checks what a
 * program and a screen would see of it. Cell words go in by segment and offset, and come out by
 * memory offset or by row and column of the visible page. The change count moves when a store or a
 * cursor call alters something and stands still otherwise. Adapters are local to each test, which
 * therefore starts from blank memory.
 */
#include "platform/emulated_video_adapter.h"

#include <gtest/gtest.h>

namespace quorvane::platform {
namespace {

TEST(PlatformEmulatedVideoAdapter, SetsUpBiosValuesAndMemoryOfEachKind) {
  struct Case {
    const char* name;
    VideoAdapterSetup setup;
    std::uint8_t equipment_video_bits;
    std::uint16_t crt_base;
    std::uint16_t segment;
    std::size_t memory_bytes;
  };
  const Case cases[] = {
      {"default colour", {}, 0x20, 0x03D4, 0xB800, 32768},
      {"monochrome", {DisplayAdapterKind::kMonochrome, 80}, 0x30, 0x03B4, 0xB000, 4096},
      {"colour 40", {DisplayAdapterKind::kColour, 40}, 0x20, 0x03D4, 0xB800, 32768},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EmulatedVideoAdapter adapter(c.setup);
    EXPECT_EQ(adapter.ReadBiosByte(pc::kBiosEquipmentList) & 0x30, c.equipment_video_bits);
    EXPECT_EQ(adapter.ReadBiosWord(pc::kBiosScreenColumns), c.setup.columns);
    EXPECT_EQ(adapter.ReadBiosWord(pc::kBiosCrtBasePort), c.crt_base);
    EXPECT_EQ(adapter.MemorySegment(), c.segment);
    EXPECT_EQ(adapter.MemoryBytes(), c.memory_bytes);
    EXPECT_EQ(adapter.VisiblePage(), 0);
    EXPECT_EQ(adapter.Cursor(), (ConsoleCursor{1, 1, false}));
    // Memory starts out filled with blanks: the low byte 20h is the character, the high byte 07h
    // the attribute. Reading the first and the last word covers both ends.
    EXPECT_EQ(adapter.MemoryWord(0), 0x0720);
    EXPECT_EQ(adapter.MemoryWord(c.memory_bytes - 2), 0x0720);
  }
}

TEST(PlatformEmulatedVideoAdapter, KeepsStoresInsideTheInstalledMemoryAndDropsTheRest) {
  struct Case {
    DisplayAdapterKind kind;
    std::uint16_t segment;
    std::uint16_t offset;
    long memory_offset;  // -1: the store is lost
  };
  const Case cases[] = {
      {DisplayAdapterKind::kColour, 0xB800, 0x0000, 0},
      {DisplayAdapterKind::kColour, 0xB800, 0x7FFE, 0x7FFE},
      {DisplayAdapterKind::kColour, 0xB800, 0x8000, -1},
      {DisplayAdapterKind::kColour, 0xB800, 0xFFFE, -1},
      {DisplayAdapterKind::kColour, 0xB7FF, 0x0012, 0x0002},  // same linear address as B800:0002
      {DisplayAdapterKind::kColour, 0xB000, 0x0000, -1},
      {DisplayAdapterKind::kMonochrome, 0xB000, 0x0FFE, 0x0FFE},
      {DisplayAdapterKind::kMonochrome, 0xB000, 0x1000, -1},
      {DisplayAdapterKind::kMonochrome, 0xB800, 0x0000, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.segment << ":" << c.offset);
    EmulatedVideoAdapter adapter({c.kind, 80});
    // Segment times 16 plus offset decides where a store lands: B7FF:0012 is B7FF0h + 12h =
    // B8002h, two bytes into the colour memory at B8000h. The word 1E41h differs from the initial
    // blank, so a store that landed by mistake would raise the change count.
    adapter.StoreCell(c.segment, c.offset, 0x1E41);
    if (c.memory_offset < 0) {
      EXPECT_EQ(adapter.DroppedStoreCount(), 1u);
      EXPECT_EQ(adapter.ChangeCount(), 0u);
    } else {
      EXPECT_EQ(adapter.DroppedStoreCount(), 0u);
      EXPECT_EQ(adapter.MemoryWord(static_cast<std::size_t>(c.memory_offset)), 0x1E41);
    }
  }
}

TEST(PlatformEmulatedVideoAdapter, ReadsCellsOfTheVisiblePageByRowAndColumn) {
  EmulatedVideoAdapter colour;
  // Page 3 starts at 3 * 4096 = 12288, and row 2, column 5 lies (80 + 4) * 2 = 168 bytes further,
  // at 12456. Page 0 is still visible, so the cell shows only after the page switch.
  colour.StoreCell(0xB800, 3 * 4096 + ((2 - 1) * 80 + (5 - 1)) * 2, 0x4F58);
  EXPECT_EQ(colour.VisibleCell(2, 5), (ScreenCell{' ', 0x07}));
  colour.SetVisiblePage(3);
  EXPECT_EQ(colour.VisibleCell(2, 5), (ScreenCell{'X', 0x4F}));
  EXPECT_EQ(colour.VisibleCell(26, 1), ScreenCell{}) << "outside the screen reads as a blank";
  EXPECT_EQ(colour.VisibleCell(1, 81), ScreenCell{});

  EmulatedVideoAdapter narrow({DisplayAdapterKind::kColour, 40});
  narrow.StoreCell(0xB800, 80, 0x0731);  // row 2, column 1 with 40 columns
  EXPECT_EQ(narrow.VisibleCell(2, 1).character, '1');

  EmulatedVideoAdapter monochrome({DisplayAdapterKind::kMonochrome, 80});
  monochrome.SetVisiblePage(3);
  EXPECT_EQ(monochrome.VisiblePage(), 0) << "a monochrome adapter has one page";
  // The last cell of the single page sits at (24 * 80 + 79) * 2 = 3998, inside the 4096 bytes.
  monochrome.PutVisibleCell(25, 80, {'Z', 0x70});
  EXPECT_EQ(monochrome.MemoryWord((24 * 80 + 79) * 2), 0x705A);
}

TEST(PlatformEmulatedVideoAdapter, StatusPortCyclesThroughDisplayAndRetraceAndOtherPortsFloat) {
  struct Case {
    DisplayAdapterKind kind;
    std::uint16_t status_port;
    std::uint16_t other_adapters_port;
  };
  for (const Case& c : {Case{DisplayAdapterKind::kColour, 0x03DA, 0x03BA},
                        Case{DisplayAdapterKind::kMonochrome, 0x03BA, 0x03DA}}) {
    SCOPED_TRACE(c.status_port);
    EmulatedVideoAdapter adapter({c.kind, 80});
    std::string retrace_bits;
    for (int read = 0; read < 10; ++read) {
      retrace_bits += (adapter.ReadPort(c.status_port) & 1) != 0 ? '1' : '0';
    }
    // Bit 0 repeats every five reads, three clear and then two set, so a loop that waits for
    // either state ends after a few reads.
    EXPECT_EQ(retrace_bits, "0001100011");
    EXPECT_EQ(adapter.ReadPort(c.other_adapters_port), 0xFF);
    // Eleven reads were made, but the one from the other adapter's port does not count.
    EXPECT_EQ(adapter.StatusReadCount(), 10u);
  }
}

TEST(PlatformEmulatedVideoAdapter, CountsChangesButNotStoresThatChangeNothing) {
  EmulatedVideoAdapter adapter;
  const auto start = adapter.ChangeCount();
  adapter.StoreCell(0xB800, 0, 0x0720);  // already a blank in 07h
  EXPECT_EQ(adapter.ChangeCount(), start);
  adapter.StoreCell(0xB800, 0, 0x0741);
  EXPECT_GT(adapter.ChangeCount(), start);

  auto before = adapter.ChangeCount();
  adapter.SetCursorPosition(10, 20);
  EXPECT_GT(adapter.ChangeCount(), before);
  before = adapter.ChangeCount();
  adapter.SetCursorShown(true);
  EXPECT_GT(adapter.ChangeCount(), before);
  before = adapter.ChangeCount();
  // Setting the position and visibility the cursor already has must not count as a change.
  adapter.SetCursorPosition(10, 20);
  adapter.SetCursorShown(true);
  EXPECT_EQ(adapter.ChangeCount(), before);
  EXPECT_EQ(adapter.Cursor(), (ConsoleCursor{10, 20, true}));

  adapter.DisableInterrupts();
  EXPECT_FALSE(adapter.InterruptsEnabled());
  adapter.EnableInterrupts();
  EXPECT_TRUE(adapter.InterruptsEnabled());
}

}  // namespace
}  // namespace quorvane::platform
