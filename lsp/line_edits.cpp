#include "lsp/line_edits.h"

#include <algorithm>
#include <string_view>

#include "rules/dbase_rules.h"
#include "session/reformat_line_starts.h"

namespace quorvane::lsp {
namespace {

session::LineStartsResult StartsOf(const Document& document, rules::Dialect dialect) {
  std::vector<std::string_view> lines = document.Lines();
  lines.resize(LinesRead(document));
  rules::IndentState state;  // CaseOpenFlag clear for each document
  return session::ReformatLineStarts(lines, state, dialect);
}

}  // namespace

std::optional<LineEdit> LineStartEdit(std::size_t index, std::string_view line, const session::LineStart& start) {
  if (start.kept) return std::nullopt;
  // The blanks a run takes off: bytes 0 to 32 up to the first other byte,
  // or up to a Ctrl-Z, which ends what it reads.
  const std::size_t lead = rules::LeadingBlanks(line.substr(0, line.find('\x1A')));
  std::string_view old_start = line.substr(0, lead);
  std::string new_start(start.blanks, ' ');
  if (start.blank_after_at && lead < line.size() && line[lead] == '@') {
    old_start = line.substr(0, lead + 1);
    new_start += "@ ";
  }
  if (old_start == new_start) return std::nullopt;
  // Only the part that differs: what both begin and end with stays.
  std::size_t same_before = 0;
  while (same_before < old_start.size() && same_before < new_start.size() &&
         old_start[same_before] == new_start[same_before]) {
    ++same_before;
  }
  std::size_t same_after = 0;
  while (same_after < old_start.size() - same_before && same_after < new_start.size() - same_before &&
         old_start[old_start.size() - 1 - same_after] == new_start[new_start.size() - 1 - same_after]) {
    ++same_after;
  }
  return LineEdit{index, same_before, old_start.size() - same_after,
                  new_start.substr(same_before, new_start.size() - same_before - same_after)};
}

std::size_t LinesRead(const Document& document) {
  const std::size_t count = document.line_count();
  return document.Line(count - 1).empty() ? count - 1 : count;
}

LineEditsResult FormattingEdits(const Document& document, rules::Dialect dialect, std::size_t first,
                                std::size_t last) {
  session::LineStartsResult starts = StartsOf(document, dialect);
  LineEditsResult result;
  if (starts.stop) {
    result.stop = std::move(starts.stop);
    return result;
  }
  last = std::min(last, starts.lines.empty() ? 0 : starts.lines.size() - 1);
  for (std::size_t index = first; index <= last && index < starts.lines.size(); ++index) {
    if (std::optional<LineEdit> edit = LineStartEdit(index, document.Line(index), starts.lines[index])) {
      result.edits.push_back(std::move(*edit));
    }
  }
  return result;
}

std::optional<session::EngineStop> FindStop(const Document& document, rules::Dialect dialect) {
  return StartsOf(document, dialect).stop;
}

}  // namespace quorvane::lsp
