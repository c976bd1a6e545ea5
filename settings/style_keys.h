#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "format/style.h"

namespace quorvane::settings {

// The settings a style is made of, by their EditorConfig names. The unit is
// two of them (indent_style and indent_size) because EditorConfig says it so.
enum class StyleKey : std::size_t {
  kDialect,
  kIndentStyle,
  kIndentSize,
  kCaseIndent,
  kRoutineIndent,
  kCommentColumn,
  kPreprocessor,
  kContinuation,
  kTrimTrailingWhitespace,
  kEndOfLine,
  kHabits,
  kBackup,
};
inline constexpr std::size_t kStyleKeyCount = 12;

// One row of the table below: the key's name in .editorconfig, the words it
// takes (for the message that refuses any other), and how a value it takes
// is put into a style and shown from one.
struct StyleKeyRow {
  StyleKey key;
  std::string_view name;
  std::string_view accepted;  // "true or false", "1 to 8 or tab"
  // Puts `value` (compared without regard to ASCII case) into `style`;
  // false for a value the key does not take, leaving `style` as it was.
  bool (*apply)(std::string_view value, format::Style& style);
  // The key's value in `style`, as .editorconfig would write it.
  std::string (*shown)(const format::Style& style);
  // Whether habits read from a program may give it.
  bool from_habits;
};

// Every key, in the order --print-style lists them.
const std::array<StyleKeyRow, kStyleKeyCount>& StyleKeyRows();
const StyleKeyRow& RowOf(StyleKey key);
// The key an .editorconfig name (any ASCII case) stands for, or none.
std::optional<StyleKey> KeyNamed(std::string_view name);

constexpr std::size_t IndexOf(StyleKey key) { return static_cast<std::size_t>(key); }

}  // namespace quorvane::settings
