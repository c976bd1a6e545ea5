#include "lsp/line_edits.h"

#include <algorithm>

#include "format/line_layout.h"
#include "rules/dbase_rules.h"
#include "session/reformat_line_starts.h"

namespace quorvane::lsp {
namespace {

session::LineStartsResult StartsOf(std::span<const std::string_view> lines, const format::Style& style) {
  rules::IndentState state;  // CaseOpenFlag clear for each document
  return session::ReformatLineStarts(lines, state, style);
}

}  // namespace

std::optional<StartChange> StartChangeOf(std::string_view text, std::string_view line,
                                         const session::LineStart& start) {
  if (start.kept) return std::nullopt;
  // The blanks a run takes off: bytes 0 to 32 up to the first other byte,
  // or up to a Ctrl-Z, which ends what it reads.
  const std::size_t lead = rules::LeadingBlanks(line.substr(0, line.find('\x1A')));
  std::string_view old_start = line.substr(0, lead);
  const bool at_sign = start.blank_after_at && lead < line.size() && line[lead] == '@';
  if (at_sign) old_start = line.substr(0, lead + 1);
  // The start a run writes, the "@" and its blank only where this line has them.
  session::LineStart written = start;
  written.blank_after_at = at_sign;
  const std::string new_start = format::StartBytes(written);
  const std::size_t new_size = new_start.size();
  const auto new_byte = [&](std::size_t at) { return new_start[at]; };
  // Only the part that differs: what both begin and end with stays.
  std::size_t same_before = 0;
  while (same_before < old_start.size() && same_before < new_size && old_start[same_before] == new_byte(same_before)) {
    ++same_before;
  }
  if (same_before == old_start.size() && same_before == new_size) return std::nullopt;
  std::size_t same_after = 0;
  while (same_after < old_start.size() - same_before && same_after < new_size - same_before &&
         old_start[old_start.size() - 1 - same_after] == new_byte(new_size - 1 - same_after)) {
    ++same_after;
  }
  StartChange change;
  const std::size_t line_offset = static_cast<std::size_t>(line.data() - text.data());
  change.begin = line_offset + same_before;
  change.end = line_offset + old_start.size() - same_after;
  change.new_text.reserve(new_size - same_before - same_after);
  for (std::size_t at = same_before; at < new_size - same_after; ++at) change.new_text.push_back(new_byte(at));
  return change;
}

namespace {

// Whether the text between two changes can go into one edit: it holds no
// CR but those of CR LF line ends in a document that ends every line so,
// which each client gives back as its own line end.
bool JoinsAcross(std::string_view between, bool all_cr_lf) {
  if (!all_cr_lf) return between.find('\r') == std::string_view::npos;
  return true;
}

// Whether every line end of `text` is CR LF (and it has one).
bool EndsEveryLineWithCrLf(std::string_view text) {
  bool any = false;
  for (std::size_t at = text.find_first_of("\r\n"); at != std::string_view::npos;
       at = text.find_first_of("\r\n", at + 1)) {
    if (text[at] == '\n' || at + 1 >= text.size() || text[at + 1] != '\n') return false;
    any = true;
    ++at;
  }
  return any;
}

}  // namespace

std::vector<std::string_view> ProgramLines(const Document& document) {
  const std::string_view text = document.text();
  std::vector<std::string_view> lines;
  lines.reserve(document.line_count());
  std::size_t start = 0;
  for (std::size_t at = text.find_first_of("\r\n"); at != std::string_view::npos;
       at = text.find_first_of("\r\n", start)) {
    lines.push_back(text.substr(start, at - start));
    start = at + 1;
    if (text[at] == '\r' && start < text.size() && text[start] == '\n') ++start;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

LineEditsResult FormattingEdits(const Document& document, const format::Style& style, PositionEncoding encoding,
                                std::size_t first, std::size_t last) {
  const std::vector<std::string_view> lines = ProgramLines(document);
  session::LineStartsResult starts = StartsOf(lines, style);
  LineEditsResult result;
  if (starts.stop) {
    result.stop = std::move(starts.stop);
    return result;
  }
  const std::string_view text = document.text();
  // The bytes of the editor's lines first to last.
  if (first >= document.line_count()) return result;
  const std::size_t from = document.LineStart(first);
  const std::size_t to = last >= document.line_count() - 1
                             ? text.size()
                             : document.LineStart(last) + document.Line(last).size();
  const bool all_cr_lf = EndsEveryLineWithCrLf(text);

  Document::PositionCursor cursor(document, encoding);
  std::optional<StartChange> run;  // the changes of the consecutive lines so far, as one
  std::size_t run_last_line = 0;
  const auto flush = [&] {
    if (!run) return;
    const Position start = cursor.At(run->begin);
    const Position end = cursor.At(run->end);
    result.edits.push_back({start, end, std::move(run->new_text)});
    run.reset();
  };
  for (std::size_t index = 0; index < starts.lines.size(); ++index) {
    const std::string_view line = lines[index];
    const auto offset = static_cast<std::size_t>(line.data() - text.data());
    if (offset < from || offset > to) continue;
    std::optional<StartChange> change = StartChangeOf(text, line, starts.lines[index]);
    if (!change) {
      flush();
      continue;
    }
    if (run && run_last_line + 1 == index &&
        JoinsAcross(text.substr(run->end, change->begin - run->end), all_cr_lf)) {
      run->new_text.append(text.substr(run->end, change->begin - run->end));
      run->new_text.append(change->new_text);
      run->end = change->end;
    } else {
      flush();
      run = std::move(change);
    }
    run_last_line = index;
  }
  flush();
  return result;
}

std::optional<session::EngineStop> FindStop(const Document& document, rules::Dialect dialect) {
  return StartsOf(ProgramLines(document), format::DefaultStyle(dialect)).stop;
}

}  // namespace quorvane::lsp
