#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "format/style.h"
#include "rules/dialect.h"
#include "rules/line_depth.h"

namespace quorvane::format {

// The bytes before a line's kept text: some tabs, then some blanks. Under a
// blanks unit the tab (at most one) is a routine body's own offset; under a
// tab unit the blanks are.
struct LinePrefix {
  std::size_t tabs = 0;
  std::size_t blanks = 0;
  friend bool operator==(const LinePrefix&, const LinePrefix&) = default;
};

// The prefix a line standing at `depth` (a rules::line_depth word) takes
// under `style`: a unit per level, without the arm levels when CASE stands at
// the column of its DO CASE, and with a routine's body level left out (flat)
// or given its own offset. The pure mapping from the rules' structure to a
// line's start; nothing else decides it.
inline LinePrefix PrefixOf(std::size_t depth, const Style& style) {
  std::size_t levels = rules::line_depth::Levels(depth);
  if (!style.case_indent) {
    const std::size_t arms = rules::line_depth::Arms(depth);
    levels -= arms < levels ? arms : levels;
  }
  LinePrefix prefix;
  if (style.routine_body != RoutineBody::kIndented && rules::line_depth::InRoutineBody(depth) && levels > 0) {
    --levels;
    if (style.routine_body == RoutineBody::kOffset) {
      if (style.routine_offset.kind == IndentKind::kTab) {
        prefix.tabs = 1;
      } else {
        prefix.blanks = static_cast<std::size_t>(style.routine_offset.width);
      }
    }
  }
  if (style.unit.kind == IndentKind::kTab) {
    prefix.tabs += levels;
  } else {
    prefix.blanks += levels * static_cast<std::size_t>(style.unit.width);
  }
  return prefix;
}

// The columns a line's leading bytes reach, a tab to the next multiple of
// eight: how far in its author wrote it.
inline std::size_t ColumnsOf(std::string_view lead) {
  std::size_t columns = 0;
  for (const char c : lead) columns = c == '\t' ? (columns / 8 + 1) * 8 : columns + 1;
  return columns;
}

// Whether `text`, a line without its leading blanks, is a comment line of
// the dialect: "*", "&&", and for xBase "//" and "/*" (but not "*/", nor a
// "/* */" with code after it); for dBASE NOTE and a blank, a tab or the end
// of the line.
inline bool IsCommentLine(std::string_view text, rules::Dialect dialect) {
  if (text.empty()) return false;
  if (text.starts_with("&&")) return true;
  if (dialect == rules::Dialect::kXbase) {
    // "*/" begins the code after a comment that began on a line before.
    if (text[0] == '*') return !text.starts_with("*/");
    if (text.starts_with("//")) return true;
    if (!text.starts_with("/*")) return false;
    // A comment that ends on its line with code after it begins a statement.
    const std::size_t close = text.find("*/", 2);
    return close == std::string_view::npos || text.find_first_not_of(" \t", close + 2) == std::string_view::npos;
  }
  if (text[0] == '*') return true;
  if (text.size() < 4) return false;
  for (std::size_t i = 0; i < 4; ++i) {
    if ((text[i] & ~0x20) != "NOTE"[i]) return false;
  }
  return text.size() == 4 || text[4] == ' ' || text[4] == '\t';
}

// What the re-indent puts at the start of one line; the rest of the line
// stays as it is. A line is written as its prefix, then its text without its
// leading bytes 0 to 32, with one blank put after a leading "@" when
// `blank_after_at`; a `kept` line (in a TEXT block, say) as it stands.
struct LineStart {
  std::size_t blanks = 0;
  bool blank_after_at = false;
  bool kept = false;
  std::size_t tabs = 0;  // before the blanks
  friend bool operator==(const LineStart&, const LineStart&) = default;
};

// The bytes a line's start becomes, up to where its kept text goes on: the
// tabs, the blanks, and for the "@" rule the "@" and its blank. The one
// place that spells a start out; the writer's inline copy of it is checked
// against this.
inline std::string StartBytes(const LineStart& start) {
  if (start.kept) return {};
  std::string bytes(start.tabs, '\t');
  bytes.append(start.blanks, ' ');
  if (start.blank_after_at) bytes.append("@ ");
  return bytes;
}

}  // namespace quorvane::format
