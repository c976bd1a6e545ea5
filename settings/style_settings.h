#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "format/style.h"
#include "settings/style_keys.h"

namespace quorvane::settings {

// One setting as a source gives it: the value as written and where.
struct GivenSetting {
  std::string value;
  format::SettingSource source;
};
// What one source (the command line, or a program's .editorconfig files)
// gives, key by key; an empty slot is a key it leaves unset.
using GivenSettings = std::array<std::optional<GivenSetting>, kStyleKeyCount>;

// A style and where each of its settings came from.
struct SettledStyle {
  format::Style style;
  std::array<format::SettingSource, kStyleKeyCount> sources{};
};

// A value a key does not take, told as "FILE:LINE: KEY = VALUE: use ...".
struct SettingRefusal {
  std::string message;
};

// The style of the settings given: the command line's first, then
// EditorConfig's, then the default; a value a key does not take refuses
// the whole style. Habits are not read here (see FillFromHabits).
std::variant<SettledStyle, SettingRefusal> SettleStyle(const GivenSettings& command_line,
                                                       const GivenSettings& editorconfig);

// With habits asked for, the settings neither source gave taken from the
// program itself: `read_habits` fills the style's unset fields (the ones
// whose keys are marked in `unset`) from the program's lines, and clears the
// mark of each key the program shows nothing of; each key still marked is
// then said to come from a habit, the others keep their default.
using UnsetKeys = std::array<bool, kStyleKeyCount>;
using HabitReader = std::function<void(format::Style& style, UnsetKeys& unset)>;
void FillFromHabits(SettledStyle& settled, const HabitReader& read_habits);

// The settings in force and where each came from, one line a key, as
// .editorconfig would write them:
//   indent_size = 4            # .editorconfig:3
//   quorvane_case_indent = true  # default
std::string DescribeStyle(const SettledStyle& settled);

// "FILE:LINE", "the command line", "a habit read from the file", "default".
std::string DescribeSource(const format::SettingSource& source);

}  // namespace quorvane::settings
