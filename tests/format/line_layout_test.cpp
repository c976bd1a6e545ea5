/*
 * Checks how a line's start is built, in two stages. The first test turns a depth and a style into
 * a count of tabs and a count of blanks and compares them with a table. The second sends a line
 * start through the sink and through StartBytes and expects the same bytes from both.
 */
#include "format/line_layout.h"

#include <gtest/gtest.h>

#include <string>

#include "files/memory_line_sink.h"
#include "rules/line_depth.h"

namespace quorvane::format {
namespace {

using rules::line_depth::Of;

TEST(FormatLineLayout, ADepthGivesItsPrefixByTheStyle) {
  const Style plain = DefaultStyle(rules::Dialect::kXbase);
  Style tabs = plain;
  tabs.unit = {IndentKind::kTab, 4};
  Style flat_case = plain;
  flat_case.case_indent = false;
  Style flat_routine = plain;
  flat_routine.routine_body = RoutineBody::kFlat;
  Style tab_offset = plain;
  tab_offset.unit.width = 2;
  tab_offset.routine_body = RoutineBody::kOffset;
  tab_offset.routine_offset = {IndentKind::kTab, 8};
  Style blank_offset_tab_unit = tabs;
  blank_offset_tab_unit.routine_body = RoutineBody::kOffset;
  blank_offset_tab_unit.routine_offset = {IndentKind::kBlanks, 4};
  const struct {
    const char* what;
    const Style& style;
    // Of packs arm levels second and the level of the routine's body, counted from 1, third.
    // Without case_indent, Of(5, 2) leaves 3 levels of 3 blanks, so 9. Under kFlat, Of(2, 0, 2)
    // loses one level, while Of(1, 0, 2) does not reach the body level and loses none.
    std::size_t depth;
    // Tabs come first, then blanks. With a tab as routine offset and a unit of 2, Of(3, 0, 1)
    // gives one tab and 2 levels of 2 blanks, {1, 4}.
    LinePrefix prefix;
  } cases[] = {
      {"nothing open", plain, Of(0), {0, 0}},
      {"three blanks a level", plain, Of(4, 1, 1), {0, 12}},
      {"a tab a level", tabs, Of(3), {3, 0}},
      {"the arm levels left out", flat_case, Of(5, 2), {0, 9}},
      {"more arms than levels leave none", flat_case, Of(1, 3), {0, 0}},
      {"a routine's body level left out", flat_routine, Of(2, 0, 1), {0, 3}},
      {"the routine line itself, below its body level", flat_routine, Of(0, 0, 1), {0, 0}},
      {"a method's body inside a class", flat_routine, Of(2, 0, 2), {0, 3}},
      {"a class's own level under a flat routine style", flat_routine, Of(1, 0, 2), {0, 3}},
      {"the routine's level as a tab", tab_offset, Of(3, 0, 1), {1, 4}},
      {"outside any routine no offset", tab_offset, Of(3), {0, 6}},
      {"a blank offset after the tabs", blank_offset_tab_unit, Of(3, 0, 1), {2, 4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(PrefixOf(c.depth, c.style), c.prefix);
  }
}

// The writer lays a stored line out inline; what it puts before the text is
// what StartBytes spells out for the same start, which the editors' edits use.
TEST(FormatLineLayout, TheWriterWritesTheStartThatStartBytesSpells) {
  const struct {
    LineStart start;
    std::string text;
  } cases[] = {
      {{0, false, false, 0}, "x"},
      {{6, false, false, 0}, "x := 1"},
      {{3, true, false, 0}, "@1,1 SAY a"},
      {{2, true, false, 3}, "@"},
      {{0, false, false, 2}, ""},
      {{0, true, false, 1}, "@x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string written;
    files::MemoryLineSink sink(written);
    sink.SetWrittenLineEnd(files::LineEnd::kLf);
    // The text as the engine stores it: with room to spare after it.
    std::string stored = c.text;
    // The reserve may move the bytes, so the view is taken only after it; the view's length leaves
    // the slack out.
    stored.reserve(stored.size() + files::kCopySlack);
    sink.WriteStoredLine(c.start.tabs, c.start.blanks, std::string_view(stored.data(), stored.size()),
                         c.start.blank_after_at);
    sink.CloseFile();
    const std::string start = StartBytes(c.start);
    // With blank_after_at the start already holds the "@" and its blank, so the text's own "@" is
    // dropped here to avoid counting it twice.
    EXPECT_EQ(written, start + c.text.substr(c.start.blank_after_at ? 1 : 0) + "\n");
  }
  // The third flag marks the kept line; the other fields are set as well, to show that it
  // overrides them.
  EXPECT_EQ(StartBytes({4, true, true, 1}), "") << "a kept line has no start of its own";
}

}  // namespace
}  // namespace quorvane::format
