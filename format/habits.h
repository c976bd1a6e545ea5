#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "format/style.h"
#include "rules/dialect.h"

namespace quorvane::format {

// The layout habits a program's own lines show, each setting empty where the
// file shows nothing of it (no DO CASE, no routine, no comment inside a
// block): the caller keeps its default there. Read by votes over the lines
// under the xBase block rules: the unit from the steps into blocks, CASE arms
// against their DO CASE line, routine bodies against their routine line,
// then comments, '#' lines, continuation lines and prefix-only lines against
// where that style would put them. A tie keeps the default style's choice.
//
// Stable under its own layout: the program laid out in the style these give
// shows the same habits again, so a second run over the output changes
// nothing.
// How many of a program's first lines the habits are read from.
inline constexpr std::size_t kHabitLinesRead = 2000;

struct Habits {
  std::optional<IndentUnit> unit;
  std::optional<bool> case_indent;
  std::optional<RoutineBody> routine_body;
  std::optional<IndentUnit> routine_offset;  // set with RoutineBody::kOffset
  std::optional<CommentColumn> comment_column;
  std::optional<Preprocessor> preprocessor;
  std::optional<Continuation> continuation;
  std::optional<bool> trim_trailing_whitespace;

  friend bool operator==(const Habits&, const Habits&) = default;
};

// The habits of one program, its bytes as a file holds them (lines ended by
// LF or CR LF; a Ctrl-Z ends the text), of which the first kHabitLinesRead
// lines are read. Deterministic: the same bytes give
// the same habits. dBASE programs are read under the xBase block rules too:
// the votes need the blocks, and those rules know every dBASE block; but
// dBASE has no routine blocks and no preprocessor, so its programs show no
// routine body habit and no '#' line habit.
Habits ReadHabits(std::string_view program, rules::Dialect dialect = rules::Dialect::kXbase);

// `style` with every setting the habits hold put in place. The caller then
// sets over it what the command line and EditorConfig give, so that those
// win over a habit.
Style WithHabits(Style style, const Habits& habits);

}  // namespace quorvane::format
