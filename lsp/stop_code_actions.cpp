#include "lsp/stop_code_actions.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

#include "lsp/document_outline.h"
#include "lsp/stop_diagnostic.h"
#include "platform/ascii_case.h"
#include "rules/dbase_rules.h"
#include "rules/xbase_keywords.h"
#include "rules/xbase_scan.h"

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

// The innermost block or class open at the stop, or null.
const rules::OutlineSpan* InnermostOpen(const DocumentOutline& outline) {
  const rules::OutlineSpan* open = nullptr;
  for (const rules::OutlineSpan& span : outline.spans) {
    if (span.last == rules::OutlineSpan::kOpen && span.opener != nullptr &&
        (span.kind == rules::OutlineSpan::Kind::kBlock || span.kind == rules::OutlineSpan::Kind::kClass)) {
      open = &span;
    }
  }
  return open;
}

// `keyword` in capitals, or in small letters when `like` begins with one.
std::string CasedLike(std::string_view keyword, std::string_view like) {
  const bool lower = !like.empty() && like[0] >= 'a' && like[0] <= 'z';
  std::string cased;
  for (const char c : keyword) cased.push_back(lower && c >= 'A' && c <= 'Z' ? static_cast<char>(c | 0x20) : c);
  return cased;
}

// The closer at `line` changed into the one of the block open at the stop
// ("ENDDO" for "ENDIF" where a DO WHILE is open), when the line holds that
// one word, and perhaps a comment after it.
std::optional<Change> Replacement(const Document& document, const DocumentOutline& outline, std::size_t line,
                                  const std::string& keyword) {
  const rules::OutlineSpan* open = InnermostOpen(outline);
  if (open == nullptr) return std::nullopt;
  const std::string_view closer = rules::ClosingKeyword(*open->opener);
  const std::string_view text = outline.lines[line];
  const std::size_t begin = rules::LeadingBlanks(text);
  const std::size_t end = rules::WordEnd(text, begin);
  const std::string_view rest = text.substr(rules::SkipBlanks(text, end));
  if (closer.empty() || end == begin || !(rest.empty() || rest.starts_with("&&") || rest.starts_with("//"))) {
    return std::nullopt;
  }
  Change change;
  change.title = "Change " + keyword + " to " + std::string(closer);
  change.from = outline.OffsetOf(document, line) + begin;
  change.to = outline.OffsetOf(document, line) + end;
  change.text = CasedLike(closer, text.substr(begin));
  change.shifted_at = outline.lines.size();  // no line moves
  return change;
}

std::optional<Change> Insertion(const Document& document, const DocumentOutline& outline, std::size_t before) {
  const rules::OutlineSpan* open = InnermostOpen(outline);
  if (open == nullptr) return std::nullopt;
  const std::string_view closer = rules::ClosingKeyword(*open->opener);
  if (closer.empty() || before == 0) return std::nullopt;
  std::size_t after = std::min(before, outline.lines.size()) - 1;  // the body's last line that is not blank
  while (after > open->opened_at && IsBlankLine(outline.lines[after])) --after;

  const std::string_view opening = outline.lines[open->opened_at];
  const std::size_t blanks = rules::LeadingBlanks(opening);
  const std::string line = std::string(opening.substr(0, blanks)) + CasedLike(closer, opening.substr(blanks));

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
    if (std::optional<Change> change = Replacement(document, outline, laid_out, keyword)) {
      candidates.push_back(*change);
    }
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
    if (reached > change.shifted_at && after.lines.size() != outline.lines.size()) {
      reached = change.removes_line ? reached + 1 : reached - 1;
    }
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
