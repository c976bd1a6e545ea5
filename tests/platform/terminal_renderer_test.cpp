/*
 * Runs the terminal renderer against a libvterm screen, so the tests judge what a user would see
 * rather than which escape sequences were sent. A test changes the adapter and asks for a refresh;
 * the renderer's bytes go through the sink, which counts them, into the screen, and Mismatches
 * compares the result with the adapter cell by cell. Besides the picture, the tests watch the
 * number of scrolled lines, since a scroll would move the shell's text, and the bytes or writes
 * sent. The adapter and the libvterm screen both count rows and columns from 1, so positions need
 * no conversion here.
 */
#include "platform/terminal_renderer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/code_page_437.h"
#include "support/manual_clock.h"
#include "support/vterm_screen.h"
#include "support/vterm_terminal_sink.h"

namespace quorvane::platform {
namespace {

using testing::ManualClock;
using testing::TerminalCell;
using testing::VtermScreen;
using testing::VtermTerminalSink;
using namespace std::chrono_literals;

// What a user should see for a PC cell: PC colour numbers in ANSI palette
// order (bright colours 8..15), and 07h in the terminal's default colours.
TerminalCell ExpectedCell(ScreenCell cell, TerminalCharacterSet characters) {
  // PC colours keep blue in bit 0 and red in bit 2, and the ANSI palette has them the other way
  // round, so the table swaps those two bits: 1 becomes 4, 4 becomes 1, 9 becomes 12, while 2 and
  // 5 stay.
  static constexpr int kPaletteOfPcColour[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  TerminalCell expected;
  expected.glyph = characters == TerminalCharacterSet::kUtf8
                       ? std::string(kCodePage437Utf8[cell.character])
                       : std::string(1, kCodePage437Ascii[cell.character]);
  // The blink bit is masked off first, so 87h also means default colours, only blinking. Attribute
  // 1Fh passes the test and gives foreground 15 and background 4.
  if ((cell.attribute & 0x7F) != 0x07) {
    expected.foreground = kPaletteOfPcColour[cell.attribute & 0x0F];
    // Three bits only, since the top bit of the attribute is blink: 9Eh has background 1, which is
    // palette colour 4, and not a bright 9.
    expected.background = kPaletteOfPcColour[(cell.attribute >> 4) & 0x07];
  }
  expected.blink = (cell.attribute & 0x80) != 0;
  return expected;
}

// An unset colour prints as "default", which keeps it apart from a cell explicitly drawn in
// palette colour 7 or 0.
std::string Describe(const TerminalCell& cell) {
  return "'" + cell.glyph + "' fg " + (cell.foreground ? std::to_string(*cell.foreground) : "default") +
         " bg " + (cell.background ? std::to_string(*cell.background) : "default") +
         (cell.blink ? " blink" : "");
}

// Every cell of rows x columns from the top-left corner against the adapter;
// cells of the terminal beyond the screen must be blank in default colours.
// Returns the first mismatches, so a failure reads as a short list.
std::vector<std::string> Mismatches(const EmulatedVideoAdapter& adapter, const VtermScreen& screen,
                                    TerminalCharacterSet characters = TerminalCharacterSet::kUtf8) {
  std::vector<std::string> found;
  for (int row = 1; row <= screen.Rows(); ++row) {
    for (int column = 1; column <= screen.Columns(); ++column) {
      // On a terminal of 30 by 100, rows from 26 and columns from 81 lie outside the screen. The
      // choice below then never asks the adapter for a cell that it does not have.
      const bool on_screen = row <= 25 && column <= std::min(80, adapter.ScreenColumns());
      const TerminalCell expected = on_screen
          ? ExpectedCell(adapter.VisibleCell(row, column), characters)
          : TerminalCell{" ", std::nullopt, std::nullopt, false};
      const TerminalCell shown = screen.CellAt(row, column);
      if (shown.glyph != expected.glyph || shown.foreground != expected.foreground ||
          shown.background != expected.background || shown.blink != expected.blink) {
        if (found.size() < 8) {
          found.push_back("(" + std::to_string(row) + "," + std::to_string(column) + ") shows " +
                          Describe(shown) + ", expected " + Describe(expected));
        }
      }
    }
  }
  return found;
}

// A screen that holds every code, and every attribute, once or more.
void FillWithAllCodes(EmulatedVideoAdapter& adapter) {
  // The character follows the running index and the attribute steps by 7, so neighbours in a row
  // always differ in attribute. Row 1, column 1 holds code 0 in 01h, the next cell code 1 in 08h,
  // and row 2, column 1 code 80 in 32h (560 + 2, less 512).
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      const int index = (row - 1) * 80 + (column - 1);
      adapter.PutVisibleCell(row, column, {static_cast<std::uint8_t>(index % 256),
                                           static_cast<std::uint8_t>((index * 7 + row) % 256)});
    }
  }
}

// Escape is the only control byte let through. Code page 437 has glyphs for the codes below 20h,
// so one of those codes sent as it stands would act on the terminal instead of showing its glyph.
bool HasRawControlBytes(const std::string& sent) {
  for (const char byte : sent) {
    // Where char is signed, the bytes of UTF-8 glyphs are negative and would pass for control
    // bytes without this conversion.
    const auto value = static_cast<unsigned char>(byte);
    if ((value < 0x20 && value != 0x1B) || value == 0x7F) return true;
  }
  return false;
}

class PlatformTerminalRenderer : public ::testing::Test {
 protected:
  PlatformTerminalRenderer() : PlatformTerminalRenderer(25, 80) {}
  PlatformTerminalRenderer(int rows, int columns) : screen_(rows, columns) {}

  EmulatedVideoAdapter adapter_;
  VtermScreen screen_;
  VtermTerminalSink sink_{screen_};
  ManualClock clock_;
  // Built from the members above it, so it has to stay last in the class.
  TerminalRenderer renderer_{adapter_, sink_, clock_, TerminalCharacterSet::kUtf8};
};

TEST_F(PlatformTerminalRenderer, ShowsEveryCodeAndAttributeOverWhateverWasOnTheTerminal) {
  // Coloured text at the top and on the bottom row stands for a terminal already in use. The first
  // refresh must not take any cell for blank.
  screen_.Feed("\x1b[31;44mleft-over text\r\nfrom the shell\x1b[0m\x1b[25;1Hbottom line");
  FillWithAllCodes(adapter_);
  renderer_.RefreshNow();
  EXPECT_EQ(Mismatches(adapter_, screen_), std::vector<std::string>{});
  EXPECT_EQ(screen_.ScrolledLines(), 0) << "the bottom-right cell must not scroll the terminal";
  EXPECT_FALSE(HasRawControlBytes(sink_.Sent()));
  EXPECT_FALSE(screen_.CursorVisible());
}

// All steps run on one terminal and each compares the whole screen, so an update that damages
// cells elsewhere, or leaves colours switched on for the next step, shows up too.
TEST_F(PlatformTerminalRenderer, FollowsASeriesOfPartialUpdates) {
  renderer_.RefreshNow();
  struct Step {
    const char* name;
    void (*change)(EmulatedVideoAdapter&);
  };
  const Step steps[] = {
      {"a framed row in blue", [](EmulatedVideoAdapter& a) {
         for (int column = 7; column <= 31; ++column) a.PutVisibleCell(14, column, {205, 0x1F});
       }},
      {"bottom-right corner and its neighbour",
       [](EmulatedVideoAdapter& a) {
         // The corner is shifted into place from the cell at its left, so both are changed at once
         // with different attributes: each must end with its own character, colours and blink.
         a.PutVisibleCell(25, 80, {'Z', 0x4E});
         a.PutVisibleCell(25, 79, {'Y', 0x87});
       }},
      {"corner alone changes again", [](EmulatedVideoAdapter& a) { a.PutVisibleCell(25, 80, {1, 0x70}); }},
      {"last column of other rows", [](EmulatedVideoAdapter& a) {
         // The codes run from 1 to 24, line feed and carriage return among them, at the column
         // where a terminal would wrap. Each must appear as its glyph without pushing later output
         // to the next row.
         for (int row = 1; row <= 24; ++row) a.PutVisibleCell(row, 80, {static_cast<std::uint8_t>(row), 0x2A});
       }},
      {"attributes change, characters stay", [](EmulatedVideoAdapter& a) {
         for (int column = 7; column <= 31; ++column) a.PutVisibleCell(14, column, {205, 0x9C});
       }},
      {"back to blanks in 07h", [](EmulatedVideoAdapter& a) {
         for (int column = 1; column <= 80; ++column) a.PutVisibleCell(14, column, {' ', 0x07});
       }},
      {"a control code and code 0", [](EmulatedVideoAdapter& a) {
         // Sent as they are, 27 would start an escape sequence and 13 would move the cursor. The
         // expected cells come from the glyph table instead.
         a.PutVisibleCell(1, 1, {0, 0x07});
         a.PutVisibleCell(1, 2, {27, 0x07});
         a.PutVisibleCell(1, 3, {13, 0x07});
       }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.change(adapter_);
    renderer_.RefreshNow();
    EXPECT_EQ(Mismatches(adapter_, screen_), std::vector<std::string>{});
  }
  EXPECT_EQ(screen_.ScrolledLines(), 0);
  EXPECT_FALSE(HasRawControlBytes(sink_.Sent()));
}

TEST_F(PlatformTerminalRenderer, ShowsTheCursorOnlyWhereAndWhenTheAdapterDoes) {
  adapter_.SetCursorPosition(16, 24);
  renderer_.RefreshNow();
  EXPECT_FALSE(screen_.CursorVisible());

  // No cell changes here, so a refresh that looked only at cells would send nothing and leave the
  // cursor hidden.
  adapter_.SetCursorShown(true);
  renderer_.RefreshNow();
  EXPECT_TRUE(screen_.CursorVisible());
  EXPECT_EQ(screen_.CursorRow(), 16);
  EXPECT_EQ(screen_.CursorColumn(), 24);

  adapter_.PutVisibleCell(3, 3, {'A', 0x07});  // drawing elsewhere must put it back
  renderer_.RefreshNow();
  EXPECT_TRUE(screen_.CursorVisible());
  EXPECT_EQ(screen_.CursorRow(), 16);
  EXPECT_EQ(screen_.CursorColumn(), 24);

  adapter_.SetCursorPosition(5, 81);  // past the last column, after a character in column 80
  renderer_.RefreshNow();
  EXPECT_EQ(screen_.CursorRow(), 5);
  EXPECT_EQ(screen_.CursorColumn(), 80);

  adapter_.SetCursorShown(false);
  renderer_.RefreshNow();
  EXPECT_FALSE(screen_.CursorVisible());
}

TEST_F(PlatformTerminalRenderer, FinishHandsBackTheTerminalAtTheConsoleCursor) {
  FillWithAllCodes(adapter_);
  renderer_.RefreshNow();
  // Left without a refresh on purpose: Finish must draw it. Its colours also differ from the
  // default, which gives the prompt check below something to catch.
  adapter_.PutVisibleCell(20, 1, {'S', 0x4F});
  adapter_.SetCursorPosition(21, 1);
  renderer_.Finish();
  EXPECT_EQ(Mismatches(adapter_, screen_), std::vector<std::string>{}) << "the final state is exact";
  EXPECT_TRUE(screen_.CursorVisible());
  EXPECT_EQ(screen_.CursorRow(), 21);
  EXPECT_EQ(screen_.CursorColumn(), 1);

  screen_.Feed("$");  // what the shell prints next
  const TerminalCell prompt = screen_.CellAt(21, 1);
  EXPECT_EQ(prompt.glyph, "$");
  // Unset colours show that Finish switched the last drawing attributes off; otherwise the shell's
  // text would come out in them.
  EXPECT_EQ(prompt.foreground, std::nullopt);
  EXPECT_EQ(prompt.background, std::nullopt);
  EXPECT_FALSE(prompt.blink);
}

TEST_F(PlatformTerminalRenderer, OneChangedCellCostsAFewBytes) {
  FillWithAllCodes(adapter_);
  renderer_.RefreshNow();
  const std::size_t whole_screen = sink_.BytesSent();
  // The screen has 25 * 80 = 2000 cells and each takes at least one byte, so a smaller count would
  // mean that cells were skipped.
  EXPECT_GT(whole_screen, 2000u);

  renderer_.RefreshNow();
  EXPECT_EQ(sink_.BytesSent(), whole_screen) << "nothing changed, nothing sent";

  // One cell in the middle, then the bottom-right corner, which needs special handling, then the
  // end of a row that is not the last.
  for (const auto& [row, column] : {std::pair{12, 40}, std::pair{25, 80}, std::pair{1, 80}}) {
    SCOPED_TRACE(::testing::Message() << row << "," << column);
    const std::size_t before = sink_.BytesSent();
    // A costly cell: a glyph outside ASCII, both colours and blink. Even with the cursor movement
    // it must stay below 64 bytes, far from a redrawn row.
    adapter_.PutVisibleCell(row, column, {0xDB, 0x9E});
    renderer_.RefreshNow();
    EXPECT_LT(sink_.BytesSent() - before, 64u);
  }
  EXPECT_EQ(Mismatches(adapter_, screen_), std::vector<std::string>{});
}

TEST_F(PlatformTerminalRenderer, MaybeRefreshSendsAtMostThirtyTimesASecondAndRefreshNowIsExact) {
  renderer_.RefreshNow();
  const int writes_at_start = sink_.WriteCount();

  adapter_.PutVisibleCell(2, 2, {'A', 0x07});
  renderer_.MaybeRefresh();
  // At thirty refreshes a second the interval is about 33 ms, so 20 ms is too soon and the 40 ms
  // reached after the second advance is enough.
  clock_.Advance(20ms);
  renderer_.MaybeRefresh();
  EXPECT_EQ(sink_.WriteCount(), writes_at_start) << "too soon after the last refresh";
  clock_.Advance(20ms);
  renderer_.MaybeRefresh();
  EXPECT_EQ(sink_.WriteCount(), writes_at_start + 1);
  EXPECT_EQ(screen_.CellAt(2, 2).glyph, "A");

  clock_.Advance(1s);
  renderer_.MaybeRefresh();
  EXPECT_EQ(sink_.WriteCount(), writes_at_start + 1) << "nothing changed";

  // A long file: a counter updated every millisecond for one second.
  const int writes_before_burst = sink_.WriteCount();
  // The digit changes at each step, so only the clock can hold a write back. With checks at whole
  // milliseconds and an interval of a thirtieth of a second, writes fall at steps 0, 34, 68 and so
  // on to 986, which makes 30; the bounds below leave a little room around that.
  for (int step = 0; step < 1000; ++step) {
    adapter_.PutVisibleCell(16, 24, {static_cast<std::uint8_t>('0' + step % 10), 0x07});
    renderer_.MaybeRefresh();
    clock_.Advance(1ms);
  }
  const int burst_writes = sink_.WriteCount() - writes_before_burst;
  EXPECT_GE(burst_writes, 25);
  EXPECT_LE(burst_writes, 31);

  // MaybeRefresh may hold this change back, as it can come too soon after the burst's last write.
  // RefreshNow must then deliver whatever is still waiting.
  adapter_.PutVisibleCell(16, 25, {'!', 0x07});
  renderer_.MaybeRefresh();
  renderer_.RefreshNow();
  EXPECT_EQ(Mismatches(adapter_, screen_), std::vector<std::string>{});
}

TEST_F(PlatformTerminalRenderer, RedrawsEverythingAfterTheTerminalIsResized) {
  FillWithAllCodes(adapter_);
  renderer_.RefreshNow();
  screen_.Resize(20, 60);  // libvterm itself pushes rows off when it shrinks
  // Wipes the terminal behind the renderer's back, so that only a full redraw, and not a
  // comparison with what it drew before, can give the right picture.
  screen_.Feed("\x1b[H\x1b[2Jjunk");
  // Taken after the shrink, so that the rows libvterm pushed off itself are not blamed on the
  // renderer.
  const int scrolled_by_resize = screen_.ScrolledLines();
  renderer_.RefreshNow();
  EXPECT_EQ(Mismatches(adapter_, screen_), std::vector<std::string>{});
  screen_.Resize(30, 100);
  renderer_.RefreshNow();
  EXPECT_EQ(Mismatches(adapter_, screen_), std::vector<std::string>{});
  EXPECT_EQ(screen_.ScrolledLines(), scrolled_by_resize);
}

// After a stop the shell has written on the terminal, in its own colours,
// scrolled it, and shown the cursor: a diff against what the renderer drew
// would keep all that, so Repaint draws everything again, even through
// MaybeRefresh right after a refresh of an unchanged screen.
TEST_F(PlatformTerminalRenderer, RepaintDrawsTheWholeScreenOverWhatOthersWrote) {
  // Both passes use the same terminal. The shell's output shows the cursor, so the hidden pass
  // proves that the repaint hides it again, and the shown pass that it returns to its place.
  for (const bool cursor_shown : {false, true}) {
    SCOPED_TRACE(cursor_shown ? "cursor shown" : "cursor hidden");
    FillWithAllCodes(adapter_);
    adapter_.SetCursorPosition(16, 24);
    adapter_.SetCursorShown(cursor_shown);
    renderer_.RefreshNow();
    screen_.Feed("\x1b[?25h\x1b[23;1H\x1b[0m\r\n[1]+  Stopped    quorvane\r\n\x1b[1;32m$ \x1b[0mfg\r\nquorvane\r\n");
    const int scrolled = screen_.ScrolledLines();
    // The shell's lines start at row 23 and run past row 25. If they did not scroll, the test
    // would no longer cover a screen whose rows have moved.
    ASSERT_GT(scrolled, 0);

    renderer_.Repaint();
    // The clock has not moved since the last refresh and the adapter is unchanged, so nothing but
    // the repaint request can make this call draw.
    renderer_.MaybeRefresh();
    EXPECT_EQ(Mismatches(adapter_, screen_), std::vector<std::string>{});
    EXPECT_EQ(screen_.CursorVisible(), cursor_shown);
    if (cursor_shown) {
      EXPECT_EQ(screen_.CursorRow(), 16);
      EXPECT_EQ(screen_.CursorColumn(), 24);
    }
    EXPECT_EQ(screen_.ScrolledLines(), scrolled) << "the repaint itself never scrolls";
    EXPECT_FALSE(HasRawControlBytes(sink_.Sent()));

    const std::size_t sent = sink_.BytesSent();
    renderer_.RefreshNow();
    EXPECT_EQ(sink_.BytesSent(), sent) << "one repaint, then changes only";
  }
}

// Terminals of other sizes: the screen sits in the top-left corner, clipped
// when the terminal is smaller, and never scrolls or wraps while it is shown.
// Given back, the cursor stands at the console cursor; where the terminal has
// fewer rows than that, one row below the screen's last, scrolling it once,
// so that the shell's prompt never lands on the screen's text.
class PlatformTerminalRendererSizes : public ::testing::TestWithParam<std::pair<int, int>> {};

// Draws the full screen, then changes one cell, then finishes, on a terminal of the given size.
// The path after Finish depends on whether the terminal has the 25 rows needed to hold the console
// cursor's row.
TEST_P(PlatformTerminalRendererSizes, ShowsTheTopLeftOfTheScreen) {
  const auto [rows, columns] = GetParam();
  EmulatedVideoAdapter adapter;
  VtermScreen screen(rows, columns);
  VtermTerminalSink sink(screen);
  ManualClock clock;
  TerminalRenderer renderer(adapter, sink, clock, TerminalCharacterSet::kUtf8);
  screen.Feed("\x1b[41m\x1b[2Jleft-over");
  // On the smallest terminals the text just fed wraps and scrolls by itself, so the checks count
  // from here and not from 0.
  const int scrolled_by_left_over = screen.ScrolledLines();
  FillWithAllCodes(adapter);
  adapter.SetCursorPosition(25, 80);
  renderer.RefreshNow();
  // The last cell of the screen that this terminal can show: (20, 60) on a terminal of 20 by 60,
  // where it is the terminal's own corner, but (25, 80) on one of 30 by 100, where it is an
  // ordinary cell.
  adapter.PutVisibleCell(std::min(rows, 25), std::min(columns, 80), {'#', 0x5B});
  renderer.RefreshNow();
  EXPECT_EQ(Mismatches(adapter, screen), std::vector<std::string>{});
  EXPECT_EQ(screen.ScrolledLines(), scrolled_by_left_over);
  renderer.Finish();
  EXPECT_TRUE(screen.CursorVisible());
  if (rows >= 25) {
    EXPECT_EQ(Mismatches(adapter, screen), std::vector<std::string>{});
    EXPECT_EQ(screen.ScrolledLines(), scrolled_by_left_over);
    EXPECT_EQ(screen.CursorRow(), 25);
    // The console cursor is at column 80, so a terminal of 81 columns gives 80 too, and a narrower
    // one would give its last column.
    EXPECT_EQ(screen.CursorColumn(), std::min(columns, 80));
  } else {
    // (libvterm keeps no scrollback of a terminal of one row.)
    if (rows > 1) {
      EXPECT_EQ(screen.ScrolledLines(), scrolled_by_left_over + 1) << "once, below the screen's text";
    }
    EXPECT_EQ(screen.CursorRow(), rows);
    EXPECT_EQ(screen.CursorColumn(), 1);
    EXPECT_EQ(screen.Text(rows, rows, columns), std::string(static_cast<std::size_t>(columns), ' ') + "\n")
        << "a clean row for the prompt";
  }
}

// Besides the exact size, a larger and a smaller one, 25 by 81 and 26 by 80 exceed the screen by a
// single column or row, so its last cell touches only one edge of the terminal. The sizes with two
// columns are the narrowest that leave the corner a neighbour to shift from.
INSTANTIATE_TEST_SUITE_P(PlatformTerminalRendererSizes, PlatformTerminalRendererSizes,
                         ::testing::Values(std::pair{25, 80}, std::pair{30, 100}, std::pair{20, 60},
                                           std::pair{25, 81}, std::pair{26, 80}, std::pair{1, 2},
                                           std::pair{3, 2}));

// A terminal one column wide has no cell left of its last one to shift from:
// that cell is left blank rather than risk a scroll.
TEST(PlatformTerminalRendererOneColumn, LeavesItsLastCellBlankAndNeverScrolls) {
  EmulatedVideoAdapter adapter;
  VtermScreen screen(3, 1);
  VtermTerminalSink sink(screen);
  ManualClock clock;
  TerminalRenderer renderer(adapter, sink, clock, TerminalCharacterSet::kUtf8);
  FillWithAllCodes(adapter);
  // Called without an earlier refresh, so Finish has to draw the first picture as well.
  renderer.Finish();
  EXPECT_EQ(screen.ScrolledLines(), 0);
  EXPECT_EQ(screen.CellAt(1, 1).glyph, kCodePage437Utf8[adapter.VisibleCell(1, 1).character]);
  EXPECT_EQ(screen.CellAt(2, 1).glyph, kCodePage437Utf8[adapter.VisibleCell(2, 1).character]);
  // The adapter holds code 160 here (row 3 starts at index 160), so the blank is the renderer's
  // choice and not the screen's content.
  EXPECT_EQ(screen.CellAt(3, 1).glyph, " ");
}

TEST(PlatformTerminalRendererAscii, ShowsLookAlikesAndSendsOnlyAscii) {
  EmulatedVideoAdapter adapter;
  VtermScreen screen(25, 80);
  VtermTerminalSink sink(screen);
  ManualClock clock;
  TerminalRenderer renderer(adapter, sink, clock, TerminalCharacterSet::kAscii);
  FillWithAllCodes(adapter);
  renderer.RefreshNow();
  EXPECT_EQ(Mismatches(adapter, screen, TerminalCharacterSet::kAscii), std::vector<std::string>{});
  // The conversion matters: where char is signed, a byte of 80h or more is negative and would
  // always pass. ASSERT stops at the first bad byte instead of reporting thousands.
  for (const char byte : sink.Sent()) ASSERT_LT(static_cast<unsigned char>(byte), 0x80);
  EXPECT_FALSE(HasRawControlBytes(sink.Sent()));
}

TEST(PlatformTerminalRendererColumns, ShowsA40ColumnScreenInTheLeftHalf) {
  EmulatedVideoAdapter adapter({DisplayAdapterKind::kColour, 40});
  VtermScreen screen(25, 80);
  VtermTerminalSink sink(screen);
  ManualClock clock;
  TerminalRenderer renderer(adapter, sink, clock, TerminalCharacterSet::kUtf8);
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 40; ++column) adapter.PutVisibleCell(row, column, {'x', 0x1F});
  }
  renderer.RefreshNow();
  // Columns 41 to 80 must be blank in default colours, so neither the text nor its blue background
  // may run on past column 40.
  EXPECT_EQ(Mismatches(adapter, screen), std::vector<std::string>{});
  EXPECT_EQ(screen.CellAt(1, 40).glyph, "x");
  EXPECT_EQ(screen.CellAt(1, 41).glyph, " ");
}

}  // namespace
}  // namespace quorvane::platform
