/*
 * Checks a renderer that copies an emulated video adapter's visible page to a display made of
 * character cells, with an in-memory grid as the display. The tests change the adapter or the
 * display, call RefreshNow, MaybeRefresh, Start or Finish, and then compare the grid with the
 * adapter and read the recorded draws, clears and flushes. Time comes from a manual clock, so the
 * refresh limit is tested to the nanosecond without sleeping. Adapter positions count from 1 while
 * the display's rows, columns and CellPosition count from 0, so expected positions are one less
 * than those written.
 */
#include "platform/screen_renderer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "support/manual_clock.h"

namespace quorvane::platform {
namespace {

using testing::ManualClock;
using namespace std::chrono_literals;

// A display that keeps its cells as a grid and every call made to it, the way
// a host's output would show them.
class GridOutput final : public CellOutput {
 public:
  // Zero-based, with last included: a single changed cell has first equal to last. The defaulted
  // comparison lets a test compare a whole vector of these with EXPECT_EQ.
  struct DrawnRow {
    int row, first, last;
    friend bool operator==(const DrawnRow&, const DrawnRow&) = default;
  };

  explicit GridOutput(TerminalSize size) { Resize(size); }

  // Fills the grid with '?' in 4Eh, so a cell that the renderer forgets to draw stands out against
  // the blank or text cells of the adapter. It leaves the clears counter alone, so that counter
  // holds only the clears the renderer asked for.
  void Resize(TerminalSize size) {
    size_ = size;
    cells_.assign(static_cast<std::size_t>(size.rows * size.columns), ScreenCell{'?', 0x4E});
  }

  TerminalSize Size() override { return size_; }
  void Clear() override {
    ++clears;
    cells_.assign(cells_.size(), ScreenCell{' ', 0x07});
    cursor.reset();
  }
  // Acts as the display and as a check on the renderer. Both spans are indexed by screen column
  // rather than from first, and last is included.
  void DrawRow(int row, int first, int last, std::span<const ScreenCell> wanted,
               std::span<const ScreenCell> shown) override {
    drawn.push_back({row, first, last});
    EXPECT_LE(0, first);
    EXPECT_LE(first, last);
    EXPECT_LT(static_cast<std::size_t>(last), wanted.size());
    EXPECT_EQ(wanted.size(), shown.size());
    for (int column = first; column <= last; ++column) {
      // Compared before the write below: the renderer's record of the display must match what the
      // grid really holds. After the assignment the old cell would be gone and the check would
      // mean nothing.
      EXPECT_EQ(shown[static_cast<std::size_t>(column)], At(row, column))
          << "shown is what the display shows at (" << row << "," << column << ")";
      At(row, column) = wanted[static_cast<std::size_t>(column)];
    }
  }
  void PlaceCursor(std::optional<CellPosition> at) override { cursor = at; }
  void Flush() override { ++flushes; }
  bool new_line_at_finish = false;
  void Finish(CellPosition at, bool then_new_line) override {
    cursor = at;
    finished = true;
    new_line_at_finish = then_new_line;
  }

  // Row-major and zero-based, with no range check, so callers must stay within the current size.
  // In a 25 by 80 grid, row 2 and column 9 give index 169.
  ScreenCell& At(int row, int column) {
    return cells_[static_cast<std::size_t>(row * size_.columns + column)];
  }

  // The first cells that differ from the adapter's visible page, within the
  // part of the screen the display can show.
  std::vector<std::string> Mismatches(const EmulatedVideoAdapter& adapter) {
    std::vector<std::string> found;
    for (int row = 0; row < std::min(25, size_.rows); ++row) {
      // The narrowest of the three widths limits the comparison: a 100-column display is compared
      // over 80 columns, and a 40-column screen over 40.
      for (int column = 0; column < std::min({80, size_.columns, adapter.ScreenColumns()}); ++column) {
        if (At(row, column) == adapter.VisibleCell(row + 1, column + 1)) continue;
        // Later differences are still visited but not stored, which keeps a failure message to
        // eight entries.
        if (found.size() < 8) found.push_back(std::to_string(row) + "," + std::to_string(column));
      }
    }
    return found;
  }

  int clears = 0;
  int flushes = 0;
  bool finished = false;
  // Grows over the whole test, so a test that wants the draws of one refresh clears it first.
  std::vector<DrawnRow> drawn;
  std::optional<CellPosition> cursor;

 private:
  TerminalSize size_;
  std::vector<ScreenCell> cells_;
};

// Columns count from 1 and there is no wrapping, so the text must fit in the row. "Reading" at
// column 10 fills columns 10 to 16, which the display sees as 9 to 15.
void PutText(EmulatedVideoAdapter& adapter, int row, int column, std::string_view text,
             std::uint8_t attribute = 0x07) {
  for (const char character : text) {
    adapter.PutVisibleCell(row, column++, {static_cast<std::uint8_t>(character), attribute});
  }
}

class PlatformScreenRenderer : public ::testing::Test {
 protected:
  EmulatedVideoAdapter adapter_;
  GridOutput output_{{25, 80}};
  ManualClock clock_;
  // Declared last because members are initialised in declaration order and the renderer is built
  // from the three above it.
  ScreenRenderer renderer_{adapter_, output_, clock_};
};

TEST_F(PlatformScreenRenderer, StartClearsTheDisplayAndHidesTheCursor) {
  renderer_.Start();
  EXPECT_EQ(output_.clears, 1);
  EXPECT_EQ(output_.flushes, 1) << "the cleared display is shown at once";
  EXPECT_FALSE(output_.cursor);
  EXPECT_TRUE(output_.Mismatches(adapter_).empty());
}

// Each refresh draws only the rows that changed, each from its first changed
// cell to its last, and leaves the display equal to the screen.
TEST_F(PlatformScreenRenderer, DrawsTheChangedSpanOfEachChangedRowOnly) {
  // Brings the grid, which starts full of '?', level with the adapter. Without it the first step
  // would also record the drawing of the whole screen.
  renderer_.RefreshNow();
  // The steps build on one another: the repeated word is no change only because the first step
  // wrote it, and the attribute step recolours the 'a' of that word, at column 12, drawn as column
  // 11.
  const struct {
    const char* what;
    void (*change)(EmulatedVideoAdapter&);
    std::vector<GridOutput::DrawnRow> expected;
  } steps[] = {
      {"one word", [](EmulatedVideoAdapter& a) { PutText(a, 3, 10, "Reading"); }, {{2, 9, 15}}},
      {"two cells of one row, far apart",
       [](EmulatedVideoAdapter& a) {
         // Changes at both ends of a row give one span from 0 to 79, with the unchanged cells
         // between them included, rather than two draws.
         a.PutVisibleCell(5, 1, {'a', 0x07});
         a.PutVisibleCell(5, 80, {'z', 0x1F});
       },
       {{4, 0, 79}}},
      {"a word written over itself", [](EmulatedVideoAdapter& a) { PutText(a, 3, 10, "Reading"); }, {}},
      {"only the attribute", [](EmulatedVideoAdapter& a) { PutText(a, 3, 12, "a", 0x70); }, {{2, 11, 11}}},
      {"the first and the last row",
       [](EmulatedVideoAdapter& a) {
         a.PutVisibleCell(1, 40, {0xC9, 0x07});
         a.PutVisibleCell(25, 80, {0xBC, 0x07});
       },
       {{0, 39, 39}, {24, 79, 79}}},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    output_.drawn.clear();
    step.change(adapter_);
    renderer_.RefreshNow();
    EXPECT_EQ(output_.drawn, step.expected);
    EXPECT_TRUE(output_.Mismatches(adapter_).empty());
  }
  EXPECT_EQ(output_.clears, 1) << "no clear without a reason";
}

TEST_F(PlatformScreenRenderer, MaybeRefreshSendsAtMostThirtyTimesASecondAndRefreshNowIsExact) {
  renderer_.RefreshNow();
  const int flushes = output_.flushes;
  PutText(adapter_, 1, 1, "1");
  renderer_.MaybeRefresh();
  EXPECT_EQ(output_.flushes, flushes) << "too soon after the last refresh";
  // One nanosecond short of the interval must still hold the change back. The next advance makes
  // exactly one interval, which must be enough, so the limit itself counts as passed.
  clock_.Advance(ScreenRenderer::kRefreshInterval - 1ns);
  renderer_.MaybeRefresh();
  EXPECT_EQ(output_.flushes, flushes);
  clock_.Advance(1ns);
  renderer_.MaybeRefresh();
  EXPECT_EQ(output_.flushes, flushes + 1) << "a full interval has passed";
  EXPECT_TRUE(output_.Mismatches(adapter_).empty());

  // Far more than an interval, so the time limit cannot be what keeps the flush count unchanged.
  clock_.Advance(1s);
  renderer_.MaybeRefresh();
  EXPECT_EQ(output_.flushes, flushes + 1) << "nothing changed: nothing to do";

  PutText(adapter_, 1, 1, "2");
  renderer_.RefreshNow();
  EXPECT_EQ(output_.flushes, flushes + 2) << "RefreshNow does not wait";
  EXPECT_TRUE(output_.Mismatches(adapter_).empty());
}

// The cursor is seen only when the adapter shows it, at the console cursor,
// kept inside the display.
TEST(PlatformScreenRendererCursor, StandsAtTheConsoleCursorInsideTheDisplay) {
  // Row and column are the adapter's, counted from 1, and expected is counted from 0. Row 23,
  // column 60 would be (22, 59); on a display of 10 by 40 each part is cut to the last index,
  // giving (9, 39).
  const struct {
    TerminalSize display;
    int row, column;
    bool shown;
    std::optional<CellPosition> expected;
  } cases[] = {
      {{25, 80}, 23, 1, true, CellPosition{22, 0}},
      {{25, 80}, 23, 1, false, std::nullopt},
      {{25, 80}, 1, 81, true, CellPosition{0, 79}},   // past the last column after a character there
      {{30, 120}, 1, 81, true, CellPosition{0, 79}},  // still on the screen's own columns
      {{10, 40}, 23, 60, true, CellPosition{9, 39}},  // a small display: its last cell
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.display.rows) + "x" + std::to_string(c.display.columns) + " at " +
                 std::to_string(c.row) + "," + std::to_string(c.column));
    EmulatedVideoAdapter adapter;
    GridOutput output(c.display);
    ManualClock clock;
    ScreenRenderer renderer(adapter, output, clock);
    adapter.SetCursorPosition(c.row, c.column);
    adapter.SetCursorShown(c.shown);
    renderer.RefreshNow();
    EXPECT_EQ(output.cursor, c.expected);
  }
}

TEST_F(PlatformScreenRenderer, FinishShowsTheLastStateAndTheCursorAtTheConsoleCursor) {
  renderer_.RefreshNow();
  PutText(adapter_, 20, 3, "Quorvane Session Complete");
  adapter_.SetCursorPosition(23, 1);
  // Neither a refresh nor a clock advance comes between the new text and this call, so Finish has
  // to bring the display up to date by itself.
  renderer_.Finish();
  EXPECT_TRUE(output_.finished);
  EXPECT_TRUE(output_.Mismatches(adapter_).empty()) << "the final state, not held back";
  EXPECT_EQ(output_.cursor, (CellPosition{22, 0})) << "shown, though the adapter hides it";
}

// After a repaint request (seen by MaybeRefresh too, with nothing changed), a
// resize or a change of the screen's width (seen by the next refresh) the
// display is cleared and every cell drawn anew.
TEST(PlatformScreenRendererRepaint, ClearsAndDrawsEverythingAgain) {
  const struct {
    const char* what;
    void (*cause)(ScreenRenderer&, GridOutput&, EmulatedVideoAdapter&);
    bool maybe;  // MaybeRefresh sees it, else RefreshNow
  } cases[] = {
      {"repaint", [](ScreenRenderer& r, GridOutput&, EmulatedVideoAdapter&) { r.Repaint(); }, true},
      {"resize", [](ScreenRenderer&, GridOutput& o, EmulatedVideoAdapter&) { o.Resize({25, 100}); },
       false},
      {"40 columns",
       [](ScreenRenderer&, GridOutput&, EmulatedVideoAdapter& a) { a.WriteBiosWord(0x4A, 40); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EmulatedVideoAdapter adapter;
    GridOutput output({25, 80});
    ManualClock clock;
    ScreenRenderer renderer(adapter, output, clock);
    PutText(adapter, 4, 1, "QQQQQQQQQQQQ");
    renderer.RefreshNow();
    // Row 3 here is the adapter's row 4. The adapter is unchanged, so a plain comparison with what
    // was last drawn would find nothing to do and leave the '$' cells standing.
    for (int column = 0; column < 80; ++column) output.At(3, column) = {'$', 0x07};  // someone wrote
    c.cause(renderer, output, adapter);
    const int clears = output.clears;
    // Passes the refresh interval, so that MaybeRefresh is not held back by time in the cases that
    // use it.
    clock.Advance(1s);
    if (c.maybe) {
      renderer.MaybeRefresh();
    } else {
      renderer.RefreshNow();
    }
    EXPECT_EQ(output.clears, clears + 1);
    EXPECT_TRUE(output.Mismatches(adapter).empty());
  }
}

}  // namespace
}  // namespace quorvane::platform
