#pragma once

#include <cstddef>
#include <string>

#include "rules/dialect.h"

namespace quorvane::format {

// How one level of depth is written at a line's start: a number of blanks
// (1 to 8), or one tab a level.
enum class IndentKind { kBlanks, kTab };
struct IndentUnit {
  IndentKind kind = IndentKind::kBlanks;
  int width = 3;  // blanks a level; a tab is one level whatever this says

  friend bool operator==(const IndentUnit&, const IndentUnit&) = default;
};

// Where an xBase routine's body starts: one unit in, at the routine's own
// column, or at an offset of its own (routine_offset) with the blocks inside
// it going on in the unit.
enum class RoutineBody { kIndented, kFlat, kOffset };
// Whether a comment line its author began in column 1 stays there.
enum class CommentColumn { kIndent, kKeep };
// Whether '#' directive lines go to column 1 or keep the blanks they have.
enum class Preprocessor { kColumn1, kKeep };
// Whether a continuation line goes one unit deeper than its statement, or
// keeps the offset from the statement's first line that its author gave it.
enum class Continuation { kIndent, kKeep };
// The line end every written line gets.
enum class LineEndStyle { kCrLf, kLf };

// The layout a run gives a program, made once per file by the caller and
// passed down to the re-indent; the rules never look at it. Style{} with the
// dialect set is the program's own layout: three blanks a block, CASE arms one
// unit under DO CASE, routine bodies one unit in, '#' lines at column 1,
// continuation lines one unit deeper, comments with the code, the blanks of
// prefix-only lines kept, CR LF.
struct Style {
  rules::Dialect dialect = rules::Dialect::kDbase;
  IndentUnit unit;
  bool case_indent = true;  // CASE and OTHERWISE one unit under DO CASE
  RoutineBody routine_body = RoutineBody::kIndented;  // xBase; dBASE has no routine blocks
  IndentUnit routine_offset;  // the body's own offset under RoutineBody::kOffset
  CommentColumn comment_column = CommentColumn::kIndent;
  Preprocessor preprocessor = Preprocessor::kColumn1;
  Continuation continuation = Continuation::kIndent;
  bool trim_trailing_whitespace = false;  // a prefix-only line written without its blanks
  LineEndStyle end_of_line = LineEndStyle::kCrLf;
  bool habits = false;  // the settings not given read from the program's own lines
  bool backup = true;   // a .BAK copy made before a program is rewritten

  friend bool operator==(const Style&, const Style&) = default;
};

// Where one setting came from, for --print-style and the error of a bad value.
struct SettingSource {
  enum class Kind { kDefault, kCommandLine, kEditorConfig, kHabit } kind = Kind::kDefault;
  std::string file;
  std::size_t line = 0;
};

// The default style of a dialect.
inline Style DefaultStyle(rules::Dialect dialect) {
  Style style;
  style.dialect = dialect;
  return style;
}

}  // namespace quorvane::format
