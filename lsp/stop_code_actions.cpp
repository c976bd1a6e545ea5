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

// One change of the text: the bytes from (line, byte) to (line, byte) replaced.
struct Change {
  std::string title;
  std::size_t from_line = 0;
  std::size_t from_byte = 0;
  std::size_t to_line = 0;
  std::size_t to_byte = 0;
  std::string text;
  std::size_t shifted_at = 0;  // lines from here on move by the change
  bool removes_line = false;   // one line fewer from shifted_at, else one more
};

bool IsBlankLine(std::string_view line) { return rules::LeadingBlanks(line) == line.size(); }

std::string Upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = platform::AsciiUpper(c);
  return upper;
}

// The bytes that end line `index`, empty for the last.
std::string_view LineEndOf(const Document& document, std::size_t index) {
  const std::string_view text = document.text();
  const std::size_t end = document.OffsetOf({index, static_cast<std::size_t>(-1)}, PositionEncoding::kUtf8);
  const std::size_t next = document.OffsetOf({index + 1, 0}, PositionEncoding::kUtf8);
  return index + 1 < document.line_count() ? text.substr(end, next - end) : std::string_view();
}

std::optional<Change> Removal(const Document& document, std::size_t line, const std::string& keyword) {
  const std::string_view text = document.Line(line);
  if (text.find(';') != std::string_view::npos) return std::nullopt;
  Change change;
  change.title = "Remove the " + keyword + " of line " + std::to_string(line + 1);
  change.shifted_at = line;
  change.removes_line = true;
  change.from_line = line;
  change.to_line = line;
  change.to_byte = text.size();
  if (line + 1 < document.line_count()) {
    change.to_line = line + 1;  // the line and its end
    change.to_byte = 0;
  } else if (line > 0) {
    change.from_line = line - 1;  // the last line, and the line end before it
    change.from_byte = document.Line(line - 1).size();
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

std::optional<Change> Insertion(const Document& document, const DocumentOutline& outline, std::size_t before,
                                std::size_t line_count) {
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
  std::size_t after = std::min(before, line_count) - 1;  // the body's last line that is not blank
  while (after > open->opened_at && IsBlankLine(document.Line(after))) --after;

  const std::string_view opening = document.Line(open->opened_at);
  const std::size_t blanks = rules::LeadingBlanks(opening);
  const bool lower = blanks < opening.size() && opening[blanks] >= 'a' && opening[blanks] <= 'z';
  std::string keyword(closer);
  if (lower) {
    for (char& c : keyword) c = static_cast<char>(c | 0x20);
  }
  const std::string line = std::string(opening.substr(0, blanks)) + keyword;

  Change change;
  change.title = "Insert " + std::string(closer) + " to close the " + rules::SpelledKeyword(*open->opener) +
                 " of line " + std::to_string(open->opened_at + 1);
  change.shifted_at = after + 1;
  const std::string_view line_end = LineEndOf(document, after);
  if (!line_end.empty()) {
    change.from_line = change.to_line = after + 1;
    change.text = line + std::string(line_end);
  } else {
    // After the last line, which has no line end: the document's own first one before it.
    const std::string_view first_end = LineEndOf(document, 0);
    change.from_line = change.to_line = after;
    change.from_byte = change.to_byte = document.Line(after).size();
    change.text = std::string(first_end.empty() ? "\n" : first_end) + line;
  }
  return change;
}

std::string Applied(const Document& document, const Change& change) {
  const std::size_t from = document.OffsetOf({change.from_line, 0}, PositionEncoding::kUtf8) + change.from_byte;
  const std::size_t to = document.OffsetOf({change.to_line, 0}, PositionEncoding::kUtf8) + change.to_byte;
  std::string text = document.text();
  text.replace(from, to - from, change.text);
  return text;
}

json ChangeJson(const Document& document, const Change& change, PositionEncoding encoding) {
  const auto position = [&](std::size_t line, std::size_t byte) {
    return json{{"line", line}, {"character", document.CharacterAt(line, byte, encoding)}};
  };
  return {{"range", {{"start", position(change.from_line, change.from_byte)},
                     {"end", position(change.to_line, change.to_byte)}}},
          {"newText", change.text}};
}

}  // namespace

json StopCodeActions(const Document& document, const std::string& uri, rules::Dialect dialect,
                     PositionEncoding encoding, std::size_t first, std::size_t last) {
  const DocumentOutline outline = OutlineOf(document, dialect);
  if (!outline.starts.stop) return json::array();
  const session::EngineStop& stop = *outline.starts.stop;
  const std::size_t stop_line = std::min(stop.line_number == 0 ? 0 : stop.line_number - 1, document.line_count() - 1);
  if (stop_line < first || stop_line > last) return json::array();

  const std::size_t laid_out = outline.starts.lines.size();
  const std::size_t line_count = LinesRead(document);
  const bool at_end = laid_out >= line_count;  // a block left open: the rules stopped at the end
  std::vector<Change> candidates;
  const std::string keyword = Upper(stop.keyword);
  if (!at_end && IsCloser(keyword)) {
    if (std::optional<Change> removal = Removal(document, laid_out, keyword)) candidates.push_back(*removal);
  }
  if (std::optional<Change> insertion = Insertion(document, outline, at_end ? line_count : laid_out, line_count)) {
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
  const json diagnostic = StopDiagnostic(document, stop, encoding);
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
