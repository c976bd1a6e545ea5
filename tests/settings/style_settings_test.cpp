/*
 * Checks how settings from several sources become one style. SettleStyle takes the command line's
 * settings and those of the files, picks a winner for each key and either returns the style with
 * the source of each key or refuses with a message. FillFromHabits may then complete the settled
 * style, and DescribeStyle writes it out as text. The settings are built by hand, so no file is
 * read.
 */
#include "settings/style_settings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <variant>

namespace quorvane::settings {
namespace {

using format::SettingSource;
using Kind = SettingSource::Kind;

GivenSetting FromCommandLine(std::string value) { return {std::move(value), {Kind::kCommandLine, {}, 0}}; }
// The path is fixed and need not exist; it only has to come back in sources and messages.
GivenSetting FromFile(std::string value, std::size_t line) {
  return {std::move(value), {Kind::kEditorConfig, "/p/.editorconfig", line}};
}

// Three keys, one for each outcome: indent_size is given twice and takes 2 over 4, case_indent is
// given by the file alone, and the dialect by neither.
TEST(SettingsStyleSettings, TheCommandLineGoesBeforeEditorConfigWhichGoesBeforeTheDefault) {
  GivenSettings command_line;
  command_line[IndexOf(StyleKey::kIndentSize)] = FromCommandLine("2");
  GivenSettings files;
  files[IndexOf(StyleKey::kIndentSize)] = FromFile("4", 3);
  files[IndexOf(StyleKey::kCaseIndent)] = FromFile("false", 5);
  const SettledStyle settled = std::get<SettledStyle>(SettleStyle(command_line, files));
  EXPECT_EQ(settled.style.unit.width, 2);
  EXPECT_FALSE(settled.style.case_indent);
  EXPECT_EQ(settled.sources[IndexOf(StyleKey::kIndentSize)].kind, Kind::kCommandLine);
  EXPECT_EQ(settled.sources[IndexOf(StyleKey::kCaseIndent)].line, 5u);
  EXPECT_EQ(settled.sources[IndexOf(StyleKey::kDialect)].kind, Kind::kDefault);

  const SettledStyle none = std::get<SettledStyle>(SettleStyle({}, {}));
  EXPECT_EQ(none.style, format::Style{}) << "no setting is today's layout";
}

// The message reads as place, key with the value as written, then the words allowed, so the user
// can mend the line without looking anything up.
TEST(SettingsStyleSettings, ABadValueOfAFileRefusesNamingFileLineAndKey) {
  GivenSettings files;
  files[IndexOf(StyleKey::kRoutineIndent)] = FromFile("sometimes", 7);
  const std::variant<SettledStyle, SettingRefusal> settled = SettleStyle({}, files);
  ASSERT_TRUE(std::holds_alternative<SettingRefusal>(settled));
  EXPECT_EQ(std::get<SettingRefusal>(settled).message,
            "/p/.editorconfig:7: quorvane_routine_indent = sometimes: use true, false, tab or 1 to 8");

  // The bad value is still in `files`. Settling succeeds because the winner is chosen before its
  // value is checked; checking every value first would refuse here.
  GivenSettings command_line;
  command_line[IndexOf(StyleKey::kRoutineIndent)] = FromCommandLine("false");
  EXPECT_TRUE(std::holds_alternative<SettledStyle>(SettleStyle(command_line, files)))
      << "a value the command line replaces is never used";
}

// A callback stands in for the reading of a program, which makes the keys it is offered visible. A
// key is offered when no source gave it and it is one a program's text can show.
TEST(SettingsStyleSettings, HabitsFillOnlyWhatNoSourceGave) {
  GivenSettings files;
  files[IndexOf(StyleKey::kHabits)] = FromFile("auto", 2);
  files[IndexOf(StyleKey::kCaseIndent)] = FromFile("true", 3);
  SettledStyle settled = std::get<SettledStyle>(SettleStyle({}, files));
  UnsetKeys seen{};
  // `seen` is a copy because the reference is good only during the call. The width set here must
  // survive and be recorded as a habit.
  FillFromHabits(settled, [&](format::Style& style, UnsetKeys& unset) {
    seen = unset;
    style.unit.width = 2;
  });
  EXPECT_FALSE(seen[IndexOf(StyleKey::kCaseIndent)]) << "given by the file";
  EXPECT_TRUE(seen[IndexOf(StyleKey::kIndentSize)]);
  // No source gave the dialect or the line ends either, yet they are not offered: being unset is
  // not enough.
  EXPECT_FALSE(seen[IndexOf(StyleKey::kDialect)]) << "not a habit";
  EXPECT_FALSE(seen[IndexOf(StyleKey::kEndOfLine)]) << "not a habit";
  EXPECT_EQ(settled.style.unit.width, 2);
  EXPECT_EQ(settled.sources[IndexOf(StyleKey::kIndentSize)].kind, Kind::kHabit);
  EXPECT_EQ(settled.sources[IndexOf(StyleKey::kCaseIndent)].kind, Kind::kEditorConfig);

  // Without habits = auto the callback is not called, which spares the reading of the program.
  SettledStyle without = std::get<SettledStyle>(SettleStyle({}, {}));
  bool called = false;
  FillFromHabits(without, [&](format::Style&, UnsetKeys&) { called = true; });
  EXPECT_FALSE(called) << "habits are read only when asked for";
}

TEST(SettingsStyleSettings, DescribesEachSettingAndWhereItCameFrom) {
  GivenSettings command_line;
  command_line[IndexOf(StyleKey::kDialect)] = FromCommandLine("xbase");
  GivenSettings files;
  files[IndexOf(StyleKey::kIndentSize)] = FromFile("4", 3);
  const std::string text = DescribeStyle(std::get<SettledStyle>(SettleStyle(command_line, files)));
  // The '#' stands in column 35 on each line: "indent_size = 4" has 15 characters and 19 blanks
  // follow, "quorvane_dialect = xbase" has 24 and 10 follow. Only the first three lines and the
  // last are pinned, so a key added between them leaves this test alone.
  EXPECT_THAT(text, ::testing::StartsWith("quorvane_dialect = xbase          # command line\n"
                                          "indent_style = space              # default\n"
                                          "indent_size = 4                   # /p/.editorconfig:3\n"));
  EXPECT_THAT(text, ::testing::EndsWith("quorvane_backup = true            # default\n"));
}

}  // namespace
}  // namespace quorvane::settings
