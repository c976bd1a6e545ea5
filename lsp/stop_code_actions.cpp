#include "lsp/stop_code_actions.h"

#include <optional>
#include <string_view>
#include <vector>

#include "lsp/document_outline.h"
#include "lsp/line_edits.h"
#include "lsp/stop_diagnostic.h"
#include "platform/ascii_case.h"
#include "rules/dbase_rules.h"
#include "rules/xbase_keywords.h"

namespace quorvane::lsp {
namespace {

using nlohmann::json;

// One change of the text: its bytes `from` to `to` replaced.
struct Change {
  std::string title;
  std::size_t from = 0;
  std::size_t to = 0;
  std::string text;
  std::size_t shifted_at = 0;  // the program's lines from here on move by the change
  bool removes_line = false;   // one line fewer from shifted_at, else one more
};

bool IsBlankLine(std::string_view line) { return rules::LeadingBlanks(line) == line.size(); }

std::string Upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = platform::AsciiUpper(c);
  return upper;
}

// The bytes that end line `index`, empty for the last when none does.
std::string_view LineEndOf(const Document& document, const DocumentOutline& outline, std::size_t index) {
  const std::size_t end = outline.OffsetOf(document, index) + outline.lines[index].size();
  const std::size_t next =
      index + 1 < outline.lines.size() ? outline.OffsetOf(document, index + 1) : document.text().size();
  return std::string_view(document.text()).substr(end, next - end);
}

std::optional<Change> Removal(const Document& document, const DocumentOutline& outline, std::size_t line,
                              const std::string& keyword) {
  if (outline.lines[line].find(';') != std::string_view::npos) return std::nullopt;
  Change change;
  change.title = "Remove the " + keyword + " of line " + std::to_string(line + 1);
  change.shifted_at = line;
  change.removes_line = true;
  change.from = outline.OffsetOf(document, line);
  change.to = change.from + outline.lines[line].size();
  if (line + 1 < outline.lines.size()) {
    change.to = outline.OffsetOf(document, line + 1);  // the line and its end
  } else if (change.to < document.text().size()) {
    change.to = document.text().size();  // the last line and its end
  } else if (line > 0) {
    // The last line: with the line end before it, its own kept.
    change.from = outline.OffsetOf(document, line - 1) + outline.lines[line - 1].size();
  }
  return change;
}

// Whether the uppercase `keyword` closes a block under the rules (ENDIF,
// END, NEXT, ENDPROC, ...), rather than dividing one or beginning one.
bool IsCloser(const std::string& keyword) {
  if (keyword.starts_with("END")) return true;
  const rules::KeywordMatch match = rules::MatchKeyword(keyword);
  for (std::size_t i = 0; i < match.count; ++i) {
    const rules::KeywordRole role = match.rows[i]->role;
    if (role == rules::KeywordRole::kClose || role == rules::KeywordRole::kCloseAny ||
        role == rules::KeywordRole::kRoutineEnd) {
      return true;
    }
  }
  return false;
}

std::optional<Change> Insertion(const Document& document, const DocumentOutline& outline, std::size_t before) {
  // The innermost block or class open at the stop.
  const rules::OutlineSpan* open = nullptr;
  for (const rules::OutlineSpan& span : outline.spans) {
    if (span.last == rules::OutlineSpan::kOpen && span.opener != nullptr &&
        (span.kind == rules::OutlineSpan::Kind::kBlock || span.kind == rules::OutlineSpan::Kind::kClass)) {
      open = &span;
    }
  }
  if (open == nullptr) return std::nullopt;
  const std::string_view closer = rules::ClosingKeyword(*open->opener);
  if (closer.empty() || before == 0) return std::nullopt;
  std::size_t after = std::min(before, outline.lines.size()) - 1;  // the body's last line that is not blank
  while (after > open->opened_at && IsBlankLine(outline.lines[after])) --after;

  const std::string_view opening = outline.lines[open->opened_at];
  const std::size_t blanks = rules::LeadingBlanks(opening);
  std::string line(opening.substr(0, blanks));
  const bool lower = blanks < opening.size() && opening[blanks] >= 'a' && opening[blanks] <= 'z';
  for (const char c : closer) line.push_back(lower && c >= 'A' && c <= 'Z' ? static_cast<char>(c | 0x20) : c);

  Change change;
  change.title = "Insert " + std::string(closer) + " to close the " + rules::SpelledKeyword(*open->opener) +
                 " of line " + std::to_string(open->opened_at + 1);
  change.shifted_at = after + 1;
  const std::string_view text = document.text();
  std::string_view line_end = LineEndOf(document, outline, after);
  // A lone CR among LFs ends no line for the editor, which may rewrite one it is given.
  if (line_end == "\r" && text.find('\n') != std::string_view::npos) line_end = "\n";
  change.from = change.to = outline.OffsetOf(document, after) + outline.lines[after].size() +
                            LineEndOf(document, outline, after).size();
  if (!line_end.empty()) {
    change.text = line + std::string(line_end);
  } else {
    // After the last line, which has no line end: the program's first one before it.
    const std::string_view first_end = outline.lines.size() > 1 ? LineEndOf(document, outline, 0) : "";
    change.text = std::string(first_end.empty() ? "\n" : first_end) + line;
  }
  return change;
}

std::string Applied(const Document& document, const Change& change) {
  std::string text = document.text();
  text.replace(change.from, change.to - change.from, change.text);
  return text;
}

json ChangeJson(const Document& document, const Change& change, PositionEncoding encoding) {
  const auto position = [&](std::size_t offset) {
    const Position at = PositionOfOffset(document, offset, encoding);
    return json{{"line", at.line}, {"character", at.character}};
  };
  return {{"range", {{"start", position(change.from)}, {"end", position(change.to)}}}, {"newText", change.text}};
}

}  // namespace

json StopCodeActions(const Document& document, const std::string& uri, rules::Dialect dialect,
                     PositionEncoding encoding, std::size_t first, std::size_t last) {
  const DocumentOutline outline = OutlineOf(document, dialect);
  if (!outline.starts.stop || outline.lines.empty()) return json::array();
  const session::EngineStop& stop = *outline.starts.stop;
  const std::size_t stop_line = std::min(stop.line_number == 0 ? 0 : stop.line_number - 1, outline.lines.size() - 1);
  const std::size_t editor_line = PositionOfOffset(document, outline.OffsetOf(document, stop_line), encoding).line;
  if (editor_line < first || editor_line > last) return json::array();

  const std::size_t laid_out = outline.starts.lines.size();
  const bool at_end = laid_out >= outline.lines.size();  // a block left open: the rules stopped at the end
  std::vector<Change> candidates;
  const std::string keyword = Upper(stop.keyword);
  if (!at_end && IsCloser(keyword)) {
    if (std::optional<Change> removal = Removal(document, outline, laid_out, keyword)) candidates.push_back(*removal);
  }
  if (std::optional<Change> insertion = Insertion(document, outline, at_end ? outline.lines.size() : laid_out)) {
    candidates.push_back(*insertion);
  }

  // Each tried on the text: the ones after which it stops no more, else the
  // ones after which the rules get further.
  std::vector<const Change*> clean;
  std::vector<const Change*> further;
  for (const Change& change : candidates) {
    const Document mended(Applied(document, change), document.version());
    const DocumentOutline after = OutlineOf(mended, dialect);
    if (!after.starts.stop) {
      clean.push_back(&change);
      continue;
    }
    std::size_t reached = after.starts.lines.size();  // in the lines of the text before the change
    if (reached > change.shifted_at) reached = change.removes_line ? reached + 1 : reached - 1;
    if (reached > laid_out) further.push_back(&change);
  }
  const std::vector<const Change*>& offered = clean.empty() ? further : clean;

  json actions = json::array();
  const json diagnostic = StopDiagnostic(uri, document, stop, encoding);
  for (const Change* change : offered) {
    actions.push_back({{"title", change->title},
                       {"kind", "quickfix"},
                       {"diagnostics", json::array({diagnostic})},
                       {"isPreferred", !clean.empty() && change == offered.front()},
                       {"edit", {{"changes", {{uri, json::array({ChangeJson(document, *change, encoding)})}}}}}});
  }
  return actions;
}

}  // namespace quorvane::lsp
