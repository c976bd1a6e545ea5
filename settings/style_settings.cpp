#include "settings/style_settings.h"

#include <algorithm>
#include <initializer_list>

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

namespace {

// A habit put in place where the key is the default's, with its source.
template <typename Value, typename Put>
void Take(SettledStyle& settled, std::initializer_list<StyleKey> keys, const std::optional<Value>& habit, Put put) {
  if (!habit) return;
  for (const StyleKey key : keys) {
    if (settled.sources[IndexOf(key)].kind != SettingSource::Kind::kDefault) return;
  }
  put(*habit);
  for (const StyleKey key : keys) settled.sources[IndexOf(key)] = SettingSource{SettingSource::Kind::kHabit, {}, 0};
}

}  // namespace

void FillFromHabits(SettledStyle& settled, const format::Habits& habits) {
  if (!settled.style.habits) return;
  format::Style& style = settled.style;
  Take(settled, {StyleKey::kIndentStyle, StyleKey::kIndentSize}, habits.unit,
       [&](const format::IndentUnit& unit) { style.unit = unit; });
  Take(settled, {StyleKey::kCaseIndent}, habits.case_indent, [&](bool in) { style.case_indent = in; });
  Take(settled, {StyleKey::kRoutineIndent}, habits.routine_body, [&](format::RoutineBody body) {
    style.routine_body = body;
    if (habits.routine_offset) style.routine_offset = *habits.routine_offset;
  });
  Take(settled, {StyleKey::kCommentColumn}, habits.comment_column,
       [&](format::CommentColumn column) { style.comment_column = column; });
  Take(settled, {StyleKey::kPreprocessor}, habits.preprocessor,
       [&](format::Preprocessor lines) { style.preprocessor = lines; });
  Take(settled, {StyleKey::kContinuation}, habits.continuation,
       [&](format::Continuation lines) { style.continuation = lines; });
  Take(settled, {StyleKey::kTrimTrailingWhitespace}, habits.trim_trailing_whitespace,
       [&](bool trim) { style.trim_trailing_whitespace = trim; });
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
    text.append(widest - setting.size() + 2, ' ');
    text += "# " + DescribeSource(settled.sources[IndexOf(row.key)]) + "\n";
  }
  return text;
}

}  // namespace quorvane::settings
