/*
 * Fills style keys that are still unset with habits read from the program's own text. ApplyHabits
 * passes the keys to Fill, which uses the marks both ways: a mark on entry lets the habit in, and
 * one that remains afterwards says a habit was used. HabitsOfProgram wraps this as a reader, and
 * FillFromProgramFile runs that reader on a file from disk.
 */
#include "settings/habit_settings.h"

#include <fstream>
#include <iterator>
#include <optional>
#include <string>

namespace quorvane::settings {
namespace {

// Sets `field` from `habit` when the key is unset; else, or when the file
// showed nothing, leaves it and clears the mark of a key the file said nothing of.
template <typename Value>
void Fill(const std::optional<Value>& habit, Value& field, StyleKey key, UnsetKeys& unset) {
  bool& open = unset[IndexOf(key)];
  if (!open) return;
  if (habit) {
    field = *habit;
  } else {
    open = false;
  }
}

}  // namespace

void ApplyHabits(const format::Habits& habits, format::Style& style, UnsetKeys& unset) {
  std::optional<format::IndentKind> kind;
  std::optional<int> width;
  if (habits.unit) {
    kind = habits.unit->kind;
    // Tabs carry no width, so `width` stays empty for them and Fill clears the mark of
    // indent_size.
    if (habits.unit->kind == format::IndentKind::kBlanks) width = habits.unit->width;
  }
  Fill(kind, style.unit.kind, StyleKey::kIndentStyle, unset);
  Fill(width, style.unit.width, StyleKey::kIndentSize, unset);
  Fill(habits.case_indent, style.case_indent, StyleKey::kCaseIndent, unset);
  // Shares its key with routine_body and must come first: when there is no habit for the body, the
  // next Fill clears the mark, and the offset would be lost.
  if (unset[IndexOf(StyleKey::kRoutineIndent)] && habits.routine_offset) style.routine_offset = *habits.routine_offset;
  Fill(habits.routine_body, style.routine_body, StyleKey::kRoutineIndent, unset);
  Fill(habits.comment_column, style.comment_column, StyleKey::kCommentColumn, unset);
  Fill(habits.preprocessor, style.preprocessor, StyleKey::kPreprocessor, unset);
  Fill(habits.continuation, style.continuation, StyleKey::kContinuation, unset);
  Fill(habits.trim_trailing_whitespace, style.trim_trailing_whitespace, StyleKey::kTrimTrailingWhitespace, unset);
}

HabitReader HabitsOfProgram(std::string_view program) {
  // The dialect is taken from the style at the moment the reader is called, not when it is made.
  return [program](format::Style& style, UnsetKeys& unset) { ApplyHabits(format::ReadHabits(program, style.dialect), style, unset); };
}

void FillFromProgramFile(SettledStyle& settled, const std::string& path) {
  if (!settled.style.habits) return;
  std::ifstream file(path, std::ios::binary);
  const std::string program{std::istreambuf_iterator<char>(file), {}};
  FillFromHabits(settled, HabitsOfProgram(program));
}

}  // namespace quorvane::settings
