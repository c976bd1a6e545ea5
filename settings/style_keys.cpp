/*
 * Converts between the text of a setting and the field of format::Style it governs. A constant
 * table joins each key's name to a parser, which writes an accepted value into the style or
 * returns false and leaves it untouched, and to a printer, which turns the field back into text.
 * SettleStyle walks the table to apply values and DescribeStyle to show them, while KeyNamed finds
 * a key by its name. The table's order matters twice: RowOf indexes it by the key's number, and
 * later rows are applied over earlier ones.
 */
#include "settings/style_keys.h"

#include <charconv>

#include "platform/ascii_case.h"

namespace quorvane::settings {
namespace {

using format::Style;

// Only `value` is lowered, so `word` must already be in lower case: "TAB" matches "tab", but
// nothing matches "Tab". Comparing the sizes first keeps word[k] in range.
bool Is(std::string_view value, std::string_view word) {
  if (value.size() != word.size()) return false;
  for (std::size_t k = 0; k < value.size(); ++k) {
    if (platform::AsciiLower(value[k]) != word[k]) return false;
  }
  return true;
}

// A number of blanks from 1 to 8, written in decimal digits alone.
std::optional<int> Blanks(std::string_view value) {
  int number = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
  // from_chars stops at the first character it cannot use, so "4x" yields 4 but is refused because
  // `end` falls short of the value's end. An empty value or one too big for an int sets `error`;
  // "-3" parses and then fails the lower bound. "08" passes as 8.
  if (error != std::errc() || end != value.data() + value.size() || number < 1 || number > 8) return std::nullopt;
  return number;
}

// A key of true or false.
template <bool Style::*field>
bool ApplyTrueFalse(std::string_view value, Style& style) {
  // The assignment binds tighter than the comma, so the field is set first and the function then
  // returns the right operand, true. The other parsers use the same form.
  if (Is(value, "true")) return style.*field = true, true;
  if (Is(value, "false")) return style.*field = false, true;
  return false;
}
// The field is a template argument, so each instance is a plain function whose address fits the
// table's `shown` column.
template <bool Style::*field>
std::string ShowTrueFalse(const Style& style) {
  return style.*field ? "true" : "false";
}

bool ApplyDialect(std::string_view value, Style& style) {
  if (Is(value, "dbase")) return style.dialect = rules::Dialect::kDbase, true;
  if (Is(value, "xbase")) return style.dialect = rules::Dialect::kXbase, true;
  return false;
}
std::string ShowDialect(const Style& style) { return style.dialect == rules::Dialect::kXbase ? "xbase" : "dbase"; }

bool ApplyIndentStyle(std::string_view value, Style& style) {
  // Only the kind changes; the width is left for indent_size.
  if (Is(value, "space")) return style.unit.kind = format::IndentKind::kBlanks, true;
  if (Is(value, "tab")) return style.unit.kind = format::IndentKind::kTab, true;
  return false;
}
std::string ShowIndentStyle(const Style& style) { return style.unit.kind == format::IndentKind::kTab ? "tab" : "space"; }

// EditorConfig's "indent_size = tab" is a tab a level.
bool ApplyIndentSize(std::string_view value, Style& style) {
  if (Is(value, "tab")) return style.unit.kind = format::IndentKind::kTab, true;
  const std::optional<int> blanks = Blanks(value);
  if (!blanks) return false;
  // A number sets the width and not the kind, so indent_style = tab with indent_size = 4 keeps
  // kTab. The size "tab" does set the kind, and it wins over indent_style = space because its row
  // is applied later.
  style.unit.width = *blanks;
  return true;
}
std::string ShowIndentSize(const Style& style) {
  // For a tab unit the stored width is not shown, even if a number was given.
  return style.unit.kind == format::IndentKind::kTab ? "tab" : std::to_string(style.unit.width);
}

// true: one unit in; false: flat; tab or a number: the body's own offset.
bool ApplyRoutineIndent(std::string_view value, Style& style) {
  if (Is(value, "true")) return style.routine_body = format::RoutineBody::kIndented, true;
  if (Is(value, "false")) return style.routine_body = format::RoutineBody::kFlat, true;
  if (Is(value, "tab")) {
    style.routine_body = format::RoutineBody::kOffset;
    style.routine_offset = {format::IndentKind::kTab, style.routine_offset.width};
    return true;
  }
  const std::optional<int> blanks = Blanks(value);
  if (!blanks) return false;
  style.routine_body = format::RoutineBody::kOffset;
  // Both parts are set here, unlike in ApplyIndentSize, because no second key gives the kind of
  // this offset.
  style.routine_offset = {format::IndentKind::kBlanks, *blanks};
  return true;
}
std::string ShowRoutineIndent(const Style& style) {
  switch (style.routine_body) {
    case format::RoutineBody::kIndented:
      return "true";
    case format::RoutineBody::kFlat:
      return "false";
    case format::RoutineBody::kOffset:
      break;
  }
  // Only kOffset breaks out of the switch to reach this line.
  return style.routine_offset.kind == format::IndentKind::kTab ? "tab" : std::to_string(style.routine_offset.width);
}

bool ApplyCommentColumn(std::string_view value, Style& style) {
  if (Is(value, "indent")) return style.comment_column = format::CommentColumn::kIndent, true;
  if (Is(value, "keep")) return style.comment_column = format::CommentColumn::kKeep, true;
  return false;
}
std::string ShowCommentColumn(const Style& style) {
  return style.comment_column == format::CommentColumn::kKeep ? "keep" : "indent";
}

bool ApplyPreprocessor(std::string_view value, Style& style) {
  if (Is(value, "column1")) return style.preprocessor = format::Preprocessor::kColumn1, true;
  if (Is(value, "keep")) return style.preprocessor = format::Preprocessor::kKeep, true;
  return false;
}
std::string ShowPreprocessor(const Style& style) {
  return style.preprocessor == format::Preprocessor::kKeep ? "keep" : "column1";
}

bool ApplyContinuation(std::string_view value, Style& style) {
  if (Is(value, "indent")) return style.continuation = format::Continuation::kIndent, true;
  if (Is(value, "keep")) return style.continuation = format::Continuation::kKeep, true;
  return false;
}
std::string ShowContinuation(const Style& style) {
  return style.continuation == format::Continuation::kKeep ? "keep" : "indent";
}

// A lone CR is not a line end a run writes.
bool ApplyEndOfLine(std::string_view value, Style& style) {
  if (Is(value, "crlf")) return style.end_of_line = format::LineEndStyle::kCrLf, true;
  if (Is(value, "lf")) return style.end_of_line = format::LineEndStyle::kLf, true;
  return false;
}
std::string ShowEndOfLine(const Style& style) { return style.end_of_line == format::LineEndStyle::kLf ? "lf" : "crlf"; }

bool ApplyHabits(std::string_view value, Style& style) {
  if (Is(value, "auto")) return style.habits = true, true;
  if (Is(value, "off")) return style.habits = false, true;
  return false;
}
std::string ShowHabits(const Style& style) { return style.habits ? "auto" : "off"; }

// Rows must stand in the order of StyleKey, and kIndentStyle must come before kIndentSize. The
// array's length is fixed by kStyleKeyCount: a row too many does not compile, but a row too few
// leaves an empty last row with null functions, which DescribeStyle would call.
const std::array<StyleKeyRow, kStyleKeyCount> kRows = {{
    {StyleKey::kDialect, "quorvane_dialect", "dbase or xbase", ApplyDialect, ShowDialect, false},
    {StyleKey::kIndentStyle, "indent_style", "space or tab", ApplyIndentStyle, ShowIndentStyle, true},
    {StyleKey::kIndentSize, "indent_size", "1 to 8 or tab", ApplyIndentSize, ShowIndentSize, true},
    {StyleKey::kCaseIndent, "quorvane_case_indent", "true or false", ApplyTrueFalse<&Style::case_indent>,
     ShowTrueFalse<&Style::case_indent>, true},
    {StyleKey::kRoutineIndent, "quorvane_routine_indent", "true, false, tab or 1 to 8", ApplyRoutineIndent,
     ShowRoutineIndent, true},
    {StyleKey::kCommentColumn, "quorvane_comment_column", "keep or indent", ApplyCommentColumn, ShowCommentColumn,
     true},
    {StyleKey::kPreprocessor, "quorvane_preprocessor", "column1 or keep", ApplyPreprocessor, ShowPreprocessor, true},
    {StyleKey::kContinuation, "quorvane_continuation", "indent or keep", ApplyContinuation, ShowContinuation, true},
    {StyleKey::kTrimTrailingWhitespace, "trim_trailing_whitespace", "true or false",
     ApplyTrueFalse<&Style::trim_trailing_whitespace>, ShowTrueFalse<&Style::trim_trailing_whitespace>, true},
    {StyleKey::kEndOfLine, "end_of_line", "crlf or lf", ApplyEndOfLine, ShowEndOfLine, false},
    {StyleKey::kHabits, "quorvane_habits", "auto or off", ApplyHabits, ShowHabits, false},
    {StyleKey::kBackup, "quorvane_backup", "true or false", ApplyTrueFalse<&Style::backup>,
     ShowTrueFalse<&Style::backup>, false},
}};

}  // namespace

const std::array<StyleKeyRow, kStyleKeyCount>& StyleKeyRows() { return kRows; }

// Indexes without a search, so RowOf(StyleKey::kIndentSize) is kRows[2].
const StyleKeyRow& RowOf(StyleKey key) { return kRows[IndexOf(key)]; }

std::optional<StyleKey> KeyNamed(std::string_view name) {
  for (const StyleKeyRow& row : kRows) {
    // The caller's text goes first because Is lowers only its first argument; "Indent_Size" thus
    // finds "indent_size".
    if (Is(name, row.name)) return row.key;
  }
  return std::nullopt;
}

}  // namespace quorvane::settings
