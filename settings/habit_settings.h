#pragma once

#include <string>
#include <string_view>

#include "format/habits.h"
#include "format/style.h"
#include "settings/style_settings.h"

namespace quorvane::settings {

// Puts into `style` each habit of `habits` whose key `unset` marks (the ones
// neither the command line nor EditorConfig gave), and clears the mark of
// every key the habits leave empty, so that it is said to keep its default.
// The unit is two keys: a file's tabs or blanks fill indent_style, its width
// indent_size, each only where that key is unset.
void ApplyHabits(const format::Habits& habits, format::Style& style, UnsetKeys& unset);

// The reader FillFromHabits takes for a program held in `program` (its
// bytes, which must outlive the reader).
HabitReader HabitsOfProgram(std::string_view program);

// With habits asked for, fills `settled` from the program file at `path`,
// read whole; a file that cannot be read shows no habit. For --print-style,
// which reads the program and nothing else.
void FillFromProgramFile(SettledStyle& settled, const std::string& path);

}  // namespace quorvane::settings
