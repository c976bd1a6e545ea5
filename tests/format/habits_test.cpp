#include "format/habits.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane::format {
namespace {

constexpr IndentUnit Blanks(int width) { return {IndentKind::kBlanks, width}; }
constexpr IndentUnit Tab() { return {IndentKind::kTab, 3}; }

struct HabitCase {
  const char* name;
  std::string program;
  Habits expected;
};

Habits Expect(auto... setters) {
  Habits habits;
  (setters(habits), ...);
  return habits;
}

// Each small program shows one habit (or none); the settings it does not show stay empty.
TEST(FormatHabits, EachProgramShowsItsOwnHabit) {
  const std::vector<HabitCase> cases = {
      {"nothing indented shows nothing", "x = 1\n? x\n", Habits{}},
      {"two blanks a block",
       "IF a\n  IF b\n    ? 1\n  ENDIF\nENDIF\n",
       Expect([](Habits& h) { h.unit = Blanks(2); })},
      {"four blanks a block, CR LF", "IF a\r\n    ? 1\r\nENDIF\r\n", Expect([](Habits& h) { h.unit = Blanks(4); })},
      {"a tab a level", "DO WHILE a\n\tIF b\n\t\t? 1\n\tENDIF\nENDDO\n", Expect([](Habits& h) { h.unit = Tab(); })},
      {"the most steps win: four against one of two",
       "IF a\n    ? 1\nENDIF\nIF b\n    ? 2\nENDIF\nIF c\n  ? 3\nENDIF\n",
       Expect([](Habits& h) { h.unit = Blanks(4); })},
      {"a tie of units keeps three", "IF a\n   ? 1\nENDIF\nIF b\n  ? 2\nENDIF\n",
       Expect([](Habits& h) { h.unit = Blanks(3); })},
      {"CASE at the column of its DO CASE",
       "DO CASE\nCASE a\n   ? 1\nOTHERWISE\n   ? 2\nENDCASE\n",
       Expect([](Habits& h) {
         h.unit = Blanks(3);
         h.case_indent = false;
       })},
      {"CASE one step under its DO CASE",
       "DO CASE\n  CASE a\n    ? 1\nENDCASE\n",
       Expect([](Habits& h) {
         h.unit = Blanks(2);
         h.case_indent = true;
       })},
      {"a routine's body flat",
       "FUNCTION f\nLOCAL a\nIF a\n    ? 1\nENDIF\nRETURN a\n",
       Expect([](Habits& h) {
         h.unit = Blanks(4);
         h.routine_body = RoutineBody::kFlat;
       })},
      {"a routine's body one unit in",
       "PROCEDURE p\n  IF a\n    ? 1\n  ENDIF\n  RETURN\n",
       Expect([](Habits& h) {
         h.unit = Blanks(2);
         h.routine_body = RoutineBody::kIndented;
       })},
      {"a routine's body one tab in, then two blanks a block",
       "FUNCTION f\n\tIF a\n\t  ? 1\n\tENDIF\n\tRETURN 1\n",
       Expect([](Habits& h) {
         h.unit = Blanks(2);
         h.routine_body = RoutineBody::kOffset;
         h.routine_offset = Tab();
       })},
      {"comment lines kept in column 1",
       "IF a\n* why\n   ? 1\n* and why\n   ? 2\nENDIF\n",
       Expect([](Habits& h) {
         h.unit = Blanks(3);
         h.comment_column = CommentColumn::kKeep;
       })},
      {"comment lines with the code",
       "IF a\n  // why\n  ? 1\nENDIF\n",
       Expect([](Habits& h) {
         h.unit = Blanks(2);
         h.comment_column = CommentColumn::kIndent;
       })},
      {"a comment in column 1 of a flat body is where its code is: no vote",
       "FUNCTION f\n* why\nRETURN 1\n",
       Expect([](Habits& h) { h.routine_body = RoutineBody::kFlat; })},
      {"'#' lines indented with the code",
       "IF a\n  #ifdef X\n  ? 1\n  #endif\nENDIF\n",
       Expect([](Habits& h) {
         h.unit = Blanks(2);
         h.preprocessor = Preprocessor::kKeep;
       })},
      {"'#' lines in column 1 inside a block",
       "IF a\n#ifdef X\n  ? 1\n#endif\nENDIF\n",
       Expect([](Habits& h) {
         h.unit = Blanks(2);
         h.preprocessor = Preprocessor::kColumn1;
       })},
      {"continuation lines one unit deeper",
       "IF a\n  x := 1 + ;\n    2\nENDIF\n",
       Expect([](Habits& h) {
         h.unit = Blanks(2);
         h.continuation = Continuation::kIndent;
       })},
      {"continuation lines under the first argument",
       "x := f( a, ;\n       b )\nIF a\n  ? 1\nENDIF\n",
       Expect([](Habits& h) {
         h.unit = Blanks(2);
         h.continuation = Continuation::kKeep;
       })},
      {"prefix-only lines empty",
       "IF a\n  ? 1\n\n  ? 2\nENDIF\n",
       Expect([](Habits& h) {
         h.unit = Blanks(2);
         h.trim_trailing_whitespace = true;
       })},
      {"prefix-only lines holding their blanks",
       "IF a\n  ? 1\n  \n  ? 2\nENDIF\n",
       Expect([](Habits& h) {
         h.unit = Blanks(2);
         h.trim_trailing_whitespace = false;
       })},
      {"an empty line outside every block shows nothing", "? 1\n\n? 2\n", Habits{}},
      {"a Ctrl-Z ends the text", "IF a\n  ? 1\nENDIF\n\x1aIF b\n    ? 2\nENDIF\n",
       Expect([](Habits& h) { h.unit = Blanks(2); })},
  };
  for (const HabitCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Habits habits = ReadHabits(c.program);
    EXPECT_EQ(habits.unit, c.expected.unit);
    EXPECT_EQ(habits.case_indent, c.expected.case_indent);
    EXPECT_EQ(habits.routine_body, c.expected.routine_body);
    EXPECT_EQ(habits.routine_offset, c.expected.routine_offset);
    EXPECT_EQ(habits.comment_column, c.expected.comment_column);
    EXPECT_EQ(habits.preprocessor, c.expected.preprocessor);
    EXPECT_EQ(habits.continuation, c.expected.continuation);
    EXPECT_EQ(habits.trim_trailing_whitespace, c.expected.trim_trailing_whitespace);
  }
}

TEST(FormatHabits, ADbaseProgramShowsNoRoutineBodyAndNoDirectiveHabit) {
  const std::string program = "PROCEDURE p\nIF a\n  #ifdef X\n  ? 1\n  #endif\nENDIF\nRETURN\n";
  const Habits xbase = ReadHabits(program, rules::Dialect::kXbase);
  EXPECT_EQ(xbase.routine_body, RoutineBody::kFlat);
  EXPECT_EQ(xbase.preprocessor, Preprocessor::kKeep);
  const Habits habits = ReadHabits(program, rules::Dialect::kDbase);
  EXPECT_EQ(habits.routine_body, std::nullopt);
  EXPECT_EQ(habits.preprocessor, std::nullopt);
  EXPECT_EQ(habits.unit, Blanks(2)) << "the rest is read as in xBase";
}

TEST(FormatHabits, OnlyTheFirstLinesAreRead) {
  const std::string later = "IF b\n    ? 2\nENDIF\n";
  std::string beyond;
  for (std::size_t i = 0; i < kHabitLinesRead; ++i) beyond += "? 1\n";
  beyond += later;
  EXPECT_EQ(ReadHabits(beyond).unit, std::nullopt) << "the steps past the lines read do not vote";
  std::string within;
  for (std::size_t i = 0; i + 3 < kHabitLinesRead; ++i) within += "? 1\n";
  within += later;
  EXPECT_EQ(ReadHabits(within).unit, Blanks(4)) << "the step into the last lines read votes";
}

TEST(FormatHabits, AStoppedFileGivesTheHabitsOfTheLinesBeforeTheStop) {
  const Habits habits = ReadHabits("IF a\n  ? 1\nENDIF\nENDDO\nIF b\n    ? 2\n    ? 3\nENDIF\n");
  EXPECT_EQ(habits.unit, Blanks(2));
}

TEST(FormatHabits, WithHabitsSetsOnlyWhatTheFileShowed) {
  Style base = DefaultStyle(rules::Dialect::kXbase);
  base.end_of_line = LineEndStyle::kLf;
  Habits habits;
  habits.unit = Blanks(2);
  habits.routine_body = RoutineBody::kFlat;
  const Style style = WithHabits(base, habits);
  Style expected = base;
  expected.unit = Blanks(2);
  expected.routine_body = RoutineBody::kFlat;
  EXPECT_EQ(style, expected);
  EXPECT_EQ(WithHabits(base, Habits{}), base);
}

// A program laid out in the default style shows the default style's habits and
// no other: habits read from a run's own output ask for that output again.
TEST(FormatHabits, TheDefaultLayoutReadsAsTheDefaultStyle) {
  const Style defaults;
  std::size_t programs = 0;
  for (const char* folder : {"expected", "xbase/expected"}) {
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(QUORVANE_SAMPLES_DIR) / folder)) {
      SCOPED_TRACE(entry.path().string());
      std::ifstream file(entry.path(), std::ios::binary);
      const std::string bytes{std::istreambuf_iterator<char>(file), {}};
      const Habits habits = ReadHabits(bytes);
      EXPECT_EQ(WithHabits(defaults, habits), defaults);
      EXPECT_TRUE(habits.unit.has_value());
      ++programs;
    }
  }
  EXPECT_GT(programs, 0u);
}

}  // namespace
}  // namespace quorvane::format
