#include "lsp/on_type_formatting.h"

#include <algorithm>
#include <cstddef>
#include <string>

#include "rules/dbase_rules.h"
#include "rules/xbase_scan.h"
#include "session/reformat_line_starts.h"

namespace quorvane::lsp {
namespace {

// The last letters of ENDDO, ENDIF, ENDCASE, ELSE, CASE (both dialects) and
// of the xBase rules' ALWAYS, CATCH, ELSEIF, END, ENDCLASS, ENDDEFINE,
// ENDFOR, ENDFUNC, ENDPROC, ENDSCAN, ENDSEQUENCE, ENDSWITCH, ENDTRY,
// ENDWHILE, ENDWITH, FINALLY, NEXT, OTHERWISE, RECOVER and DEFAULT.
constexpr std::string_view kKeywordEnds = "CDEFHNORSTY";

// Whether `prefix`, a line up to the cursor, is its blanks and one word that ends in `typed`.
bool FinishesFirstWord(std::string_view prefix, std::string_view typed) {
  const std::string_view word = prefix.substr(rules::LeadingBlanks(prefix));
  if (word.empty() || !word.ends_with(typed)) return false;
  return std::all_of(word.begin(), word.end(), rules::IsWordByte);
}

}  // namespace

nlohmann::json OnTypeMoreTriggers() {
  nlohmann::json triggers = nlohmann::json::array();
  for (const char letter : kKeywordEnds) {
    triggers.push_back(std::string(1, letter));
    triggers.push_back(std::string(1, static_cast<char>(letter | 0x20)));
  }
  return triggers;
}

std::vector<LineEdit> OnTypeEdits(const Document& document, rules::Dialect dialect, Position position,
                                  std::string_view typed, PositionEncoding encoding) {
  const std::size_t line = std::min(position.line, document.line_count() - 1);
  std::vector<std::size_t> targets;
  if (typed == kOnTypeFirstTrigger) {
    if (line > 0) targets.push_back(line - 1);
    targets.push_back(line);
  } else {
    const std::size_t line_start = document.OffsetOf({line, 0}, encoding);
    const std::size_t cursor = document.OffsetOf({line, position.character}, encoding);
    if (typed.empty() || !FinishesFirstWord(document.Line(line).substr(0, cursor - line_start), typed)) return {};
    targets.push_back(line);
  }
  // Every line, the empty one after the last line end too: the cursor may stand on it.
  const std::vector<std::string_view> lines = document.Lines();
  rules::IndentState state;  // CaseOpenFlag clear for each document
  const session::LineStartsResult starts = session::ReformatLineStarts(lines, state, dialect);
  std::vector<LineEdit> edits;
  for (const std::size_t target : targets) {
    if (target >= starts.lines.size()) continue;  // at or after a stop, or after a Ctrl-Z
    if (std::optional<LineEdit> edit = LineStartEdit(target, document.Line(target), starts.lines[target])) {
      edits.push_back(std::move(*edit));
    }
  }
  return edits;
}

}  // namespace quorvane::lsp
