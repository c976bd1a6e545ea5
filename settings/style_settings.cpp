/*
 * Settles a style key by key from the command line and EditorConfig, lets habits fill what is
 * left, and prints the result with its origins. SettleStyle must run first, since FillFromHabits
 * reads both the settled `habits` field and the recorded sources. The sources array runs parallel
 * to the keys, and a slot nobody wrote counts as a default.
 */
#include "settings/style_settings.h"

#include <algorithm>

namespace quorvane::settings {

using format::SettingSource;

std::string DescribeSource(const SettingSource& source) {
  switch (source.kind) {
    case SettingSource::Kind::kCommandLine:
      return "command line";
    case SettingSource::Kind::kEditorConfig:
      return source.file + ":" + std::to_string(source.line);
    case SettingSource::Kind::kHabit:
      return "habit read from the file";
    case SettingSource::Kind::kDefault:
      break;
  }
  return "default";
}

std::variant<SettledStyle, SettingRefusal> SettleStyle(const GivenSettings& command_line,
                                                       const GivenSettings& editorconfig) {
  SettledStyle settled;
  for (const StyleKeyRow& row : StyleKeyRows()) {
    const std::size_t at = IndexOf(row.key);
    // The choice is made for each key alone: indent_size from the command line can join
    // indent_style from a file.
    const std::optional<GivenSetting>& given = command_line[at] ? command_line[at] : editorconfig[at];
    if (!given) continue;
    if (!row.apply(given->value, settled.style)) {
      // The command line's values are checked as it is parsed; this is a file's.
      return SettingRefusal{DescribeSource(given->source) + ": " + std::string(row.name) + " = " + given->value +
                            ": use " + std::string(row.accepted)};
    }
    settled.sources[at] = given->source;
  }
  return settled;
}

void FillFromHabits(SettledStyle& settled, const HabitReader& read_habits) {
  // An empty std::function would throw when called, so it is treated as no habits.
  if (!settled.style.habits || !read_habits) return;
  UnsetKeys unset{};
  for (const StyleKeyRow& row : StyleKeyRows()) {
    unset[IndexOf(row.key)] =
        row.from_habits && settled.sources[IndexOf(row.key)].kind == SettingSource::Kind::kDefault;
  }
  // The reader may clear marks in `unset`, so the loop after it must look at the marks again.
  read_habits(settled.style, unset);
  for (std::size_t at = 0; at < kStyleKeyCount; ++at) {
    if (unset[at]) settled.sources[at] = SettingSource{SettingSource::Kind::kHabit, {}, 0};
  }
}

std::string DescribeStyle(const SettledStyle& settled) {
  std::size_t widest = 0;
  std::array<std::string, kStyleKeyCount> settings;
  for (const StyleKeyRow& row : StyleKeyRows()) {
    std::string& setting = settings[IndexOf(row.key)];
    setting = std::string(row.name) + " = " + row.shown(settled.style);
    widest = std::max(widest, setting.size());
  }
  std::string text;
  for (const StyleKeyRow& row : StyleKeyRows()) {
    const std::string& setting = settings[IndexOf(row.key)];
    text += setting;
    // `widest` is the longest setting, so the subtraction cannot wrap. With a widest of 30,
    // "indent_size = 4" (15 characters) gets 17 blanks.
    text.append(widest - setting.size() + 2, ' ');
    text += "# " + DescribeSource(settled.sources[IndexOf(row.key)]) + "\n";
  }
  return text;
}

}  // namespace quorvane::settings
