/*
 * Holds the table of style keys to its contract: where each row stands, which names find it, which
 * words it takes and how it writes a value back. Every test value goes through a row's `apply`
 * into a fresh default style, and `shown` reads it out again. Refusals run the same way and must
 * leave that style untouched.
 */
#include "settings/style_keys.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace quorvane::settings {
namespace {

using format::Style;

// Settings and sources are arrays indexed by IndexOf, while other code walks the rows in order.
// Both meet only if row number and key index are equal, so a key added to one side at another
// place fails here.
TEST(SettingsStyleKeys, EachRowStandsAtItsKeysPlace) {
  for (std::size_t at = 0; at < kStyleKeyCount; ++at) {
    const StyleKeyRow& row = StyleKeyRows()[at];
    SCOPED_TRACE(std::string(row.name));
    EXPECT_EQ(IndexOf(row.key), at);
    EXPECT_EQ(KeyNamed(row.name), row.key);
  }
  EXPECT_EQ(KeyNamed("QUORVANE_Case_Indent"), StyleKey::kCaseIndent) << "names without regard to case";
  // A regular EditorConfig key, but not one of the table's, so it finds nothing.
  EXPECT_EQ(KeyNamed("tab_width"), std::nullopt);
  // The beginning of quorvane_case_indent: a name has to match whole.
  EXPECT_EQ(KeyNamed("quorvane_case"), std::nullopt);
}

// Each value a key takes, what it makes of a default style, and how the
// style shows it again; then what it refuses, leaving the style as it was.
TEST(SettingsStyleKeys, EachKeyTakesItsWordsAndRefusesTheRest) {
  // Words are taken in any case but shown in lower case: "DBase" comes back as "dbase". Two keys
  // reach the same field, since indent_size = tab turns the unit into a tab just as indent_style =
  // tab does. "Space" keeps the default width of 3. A routine indent fills two fields when it is
  // an offset: "2" gives kOffset with two blanks, whereas "true" gives kIndented.
  const struct {
    StyleKey key;
    std::string value;
    std::function<bool(const Style&)> holds;
    std::string shown;
  } taken[] = {
      {StyleKey::kDialect, "xbase", [](const Style& s) { return s.dialect == rules::Dialect::kXbase; }, "xbase"},
      {StyleKey::kDialect, "DBase", [](const Style& s) { return s.dialect == rules::Dialect::kDbase; }, "dbase"},
      {StyleKey::kIndentStyle, "tab", [](const Style& s) { return s.unit.kind == format::IndentKind::kTab; }, "tab"},
      {StyleKey::kIndentStyle, "Space",
       [](const Style& s) { return s.unit == format::IndentUnit{format::IndentKind::kBlanks, 3}; }, "space"},
      {StyleKey::kIndentSize, "1", [](const Style& s) { return s.unit.width == 1; }, "1"},
      {StyleKey::kIndentSize, "8", [](const Style& s) { return s.unit.width == 8; }, "8"},
      {StyleKey::kIndentSize, "tab", [](const Style& s) { return s.unit.kind == format::IndentKind::kTab; }, "tab"},
      {StyleKey::kCaseIndent, "false", [](const Style& s) { return !s.case_indent; }, "false"},
      {StyleKey::kCaseIndent, "TRUE", [](const Style& s) { return s.case_indent; }, "true"},
      {StyleKey::kRoutineIndent, "false",
       [](const Style& s) { return s.routine_body == format::RoutineBody::kFlat; }, "false"},
      {StyleKey::kRoutineIndent, "true",
       [](const Style& s) { return s.routine_body == format::RoutineBody::kIndented; }, "true"},
      {StyleKey::kRoutineIndent, "tab",
       [](const Style& s) {
         // Only the kind is compared here, as a width is not what the word "tab" gives. The row
         // for "2" compares the whole unit.
         return s.routine_body == format::RoutineBody::kOffset && s.routine_offset.kind == format::IndentKind::kTab;
       },
       "tab"},
      {StyleKey::kRoutineIndent, "2",
       [](const Style& s) {
         return s.routine_body == format::RoutineBody::kOffset &&
                s.routine_offset == format::IndentUnit{format::IndentKind::kBlanks, 2};
       },
       "2"},
      {StyleKey::kCommentColumn, "keep",
       [](const Style& s) { return s.comment_column == format::CommentColumn::kKeep; }, "keep"},
      {StyleKey::kCommentColumn, "indent",
       [](const Style& s) { return s.comment_column == format::CommentColumn::kIndent; }, "indent"},
      {StyleKey::kPreprocessor, "keep", [](const Style& s) { return s.preprocessor == format::Preprocessor::kKeep; },
       "keep"},
      {StyleKey::kPreprocessor, "Column1",
       [](const Style& s) { return s.preprocessor == format::Preprocessor::kColumn1; }, "column1"},
      {StyleKey::kContinuation, "keep",
       [](const Style& s) { return s.continuation == format::Continuation::kKeep; }, "keep"},
      {StyleKey::kTrimTrailingWhitespace, "true", [](const Style& s) { return s.trim_trailing_whitespace; }, "true"},
      {StyleKey::kEndOfLine, "lf", [](const Style& s) { return s.end_of_line == format::LineEndStyle::kLf; }, "lf"},
      {StyleKey::kEndOfLine, "CRLF", [](const Style& s) { return s.end_of_line == format::LineEndStyle::kCrLf; },
       "crlf"},
      {StyleKey::kHabits, "auto", [](const Style& s) { return s.habits; }, "auto"},
      {StyleKey::kHabits, "off", [](const Style& s) { return !s.habits; }, "off"},
      {StyleKey::kBackup, "false", [](const Style& s) { return !s.backup; }, "false"},
  };
  for (const auto& c : taken) {
    SCOPED_TRACE(std::string(RowOf(c.key).name) + " = " + c.value);
    // A new style for each value, so that nothing set by the row before can make `holds` true.
    Style style;
    // If the value is refused the test stops here, as the two checks below would then judge the
    // default style.
    ASSERT_TRUE(RowOf(c.key).apply(c.value, style));
    EXPECT_TRUE(c.holds(style));
    EXPECT_EQ(RowOf(c.key).shown(style), c.shown);
  }

  // Sizes run from 1 to 8, so 0 and 9 stand just outside. "4 ", "+4" and the empty string show
  // that the value must be one bare digit, with nothing trimmed or skipped. "column" and "truee"
  // are a word cut short and a word too long. For a routine indent 0 is refused too; a flat body
  // is written "false".
  const struct {
    StyleKey key;
    std::string value;
  } refused[] = {
      {StyleKey::kDialect, "clipper"},   {StyleKey::kIndentStyle, "tabs"},  {StyleKey::kIndentSize, "0"},
      {StyleKey::kIndentSize, "9"},      {StyleKey::kIndentSize, "4 "},     {StyleKey::kIndentSize, "+4"},
      {StyleKey::kIndentSize, ""},       {StyleKey::kCaseIndent, "yes"},    {StyleKey::kRoutineIndent, "0"},
      {StyleKey::kRoutineIndent, "12"},  {StyleKey::kCommentColumn, "1"},   {StyleKey::kPreprocessor, "column"},
      {StyleKey::kContinuation, "align"}, {StyleKey::kEndOfLine, "cr"},     {StyleKey::kHabits, "on"},
      {StyleKey::kBackup, "1"},          {StyleKey::kTrimTrailingWhitespace, "truee"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(std::string(RowOf(c.key).name) + " = '" + c.value + "'");
    Style style;
    EXPECT_FALSE(RowOf(c.key).apply(c.value, style));
    // `apply` may not write a field before it knows the value is good, because the caller keeps
    // using the style after a refusal.
    EXPECT_EQ(style, Style{}) << "a refused value changes nothing";
  }
}

}  // namespace
}  // namespace quorvane::settings
