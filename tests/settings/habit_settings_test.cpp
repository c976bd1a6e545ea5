/*
 * Checks how the habits read from a program's text complete a style that the given settings left
 * open. SettleStyle runs first and yields a style with a source for each key; HabitsOfProgram then
 * reads the text, and FillFromHabits puts its findings where no source gave a value. The order
 * matters, because filling relies on the recorded sources to know what it may touch. The tests
 * look at both halves of the result, the style and the sources.
 */
#include "settings/habit_settings.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

namespace quorvane::settings {
namespace {

using format::SettingSource;
using Kind = SettingSource::Kind;

// The command line has no file and no line, so those stay empty and 0.
GivenSetting FromCommandLine(std::string value) { return {std::move(value), {Kind::kCommandLine, {}, 0}}; }

// A program indented two blanks a block with CASE at its DO CASE's column,
// its routine's body flat (an xBase habit); it shows nothing of comments or
// '#' lines.
constexpr const char* kTwoBlanksFlat =
    "FUNCTION f\n"
    "LOCAL a\n"
    "DO CASE\n"
    "CASE a\n"
    "  ? 1\n"
    "ENDCASE\n"
    "RETURN a\n";

// Settles on a copy, so the caller's settings stay as they are, and puts in its own habits and
// dialect over any the caller gave. Habits must be "auto", or FillFromHabits would not read the
// program at all.
SettledStyle Settled(const GivenSettings& command_line) {
  GivenSettings given = command_line;
  given[IndexOf(StyleKey::kHabits)] = FromCommandLine("auto");
  given[IndexOf(StyleKey::kDialect)] = FromCommandLine("xbase");
  SettledStyle settled = std::get<SettledStyle>(SettleStyle(given, {}));
  FillFromHabits(settled, HabitsOfProgram(kTwoBlanksFlat));
  return settled;
}

// The text shows four things, and those four keys must say kHabit. The comment column and the '#'
// lines do not occur in it, so their keys stay kDefault although habits were asked for.
TEST(SettingsHabitSettings, HabitsFillWhatNoSourceGaveAndSayWhereItCameFrom) {
  const SettledStyle settled = Settled({});
  EXPECT_EQ(settled.style.unit, (format::IndentUnit{format::IndentKind::kBlanks, 2}));
  EXPECT_FALSE(settled.style.case_indent);
  EXPECT_EQ(settled.style.routine_body, format::RoutineBody::kFlat);
  struct Expected {
    StyleKey key;
    Kind kind;
  };
  const std::vector<Expected> sources = {
      {StyleKey::kIndentStyle, Kind::kHabit},       {StyleKey::kIndentSize, Kind::kHabit},
      {StyleKey::kCaseIndent, Kind::kHabit},        {StyleKey::kRoutineIndent, Kind::kHabit},
      {StyleKey::kCommentColumn, Kind::kDefault},   {StyleKey::kPreprocessor, Kind::kDefault},
      {StyleKey::kContinuation, Kind::kDefault},    {StyleKey::kTrimTrailingWhitespace, Kind::kDefault},
      {StyleKey::kDialect, Kind::kCommandLine},     {StyleKey::kEndOfLine, Kind::kDefault},
  };
  for (const Expected& expected : sources) {
    SCOPED_TRACE(std::string(RowOf(expected.key).name));
    EXPECT_EQ(settled.sources[IndexOf(expected.key)].kind, expected.kind);
  }
}

// Style and size of the indent share one unit but are two keys. The tab comes from the command
// line while the width 2 comes from the text, so filling one must not overwrite the other.
TEST(SettingsHabitSettings, TheCommandLineWinsOverAHabitKeyByKey) {
  GivenSettings command_line;
  command_line[IndexOf(StyleKey::kIndentStyle)] = FromCommandLine("tab");
  command_line[IndexOf(StyleKey::kCaseIndent)] = FromCommandLine("true");
  const SettledStyle settled = Settled(command_line);
  EXPECT_EQ(settled.style.unit.kind, format::IndentKind::kTab) << "indent_style given";
  EXPECT_EQ(settled.style.unit.width, 2) << "indent_size still the file's";
  EXPECT_TRUE(settled.style.case_indent);
  EXPECT_EQ(settled.sources[IndexOf(StyleKey::kCaseIndent)].kind, Kind::kCommandLine);
  EXPECT_EQ(settled.style.routine_body, format::RoutineBody::kFlat);
}

TEST(SettingsHabitSettings, ARoutineOffsetComesWithItsBody) {
  // Settled always reads the flat program, so this test goes through the steps itself with another
  // text.
  GivenSettings given;
  given[IndexOf(StyleKey::kHabits)] = FromCommandLine("auto");
  given[IndexOf(StyleKey::kDialect)] = FromCommandLine("xbase");
  SettledStyle settled = std::get<SettledStyle>(SettleStyle(given, {}));
  // The body stands one tab in from FUNCTION, which is the routine's offset. Inside the IF the
  // line has that tab and two blanks more, so one block is two blanks.
  FillFromHabits(settled, HabitsOfProgram("FUNCTION f\n\tIF a\n\t  ? 1\n\tENDIF\n\tRETURN 1\n"));
  EXPECT_EQ(settled.style.routine_body, format::RoutineBody::kOffset);
  EXPECT_EQ(settled.style.routine_offset.kind, format::IndentKind::kTab);
  EXPECT_EQ(settled.style.unit, (format::IndentUnit{format::IndentKind::kBlanks, 2}));
}

}  // namespace
}  // namespace quorvane::settings
