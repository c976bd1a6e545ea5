#include "lsp/on_type_formatting.h"

#include <algorithm>
#include <cstddef>
#include <string>

#include "lsp/document_outline.h"
#include "rules/dbase_rules.h"
#include "rules/xbase_scan.h"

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

std::vector<TextEdit> OnTypeEdits(const Document& document, const format::Style& style, Position position,
                                  std::string_view typed, PositionEncoding encoding) {
  // Every line, the empty one after the last line end too: the cursor may stand on it.
  const DocumentOutline outline = OutlineOf(document, style, true);
  if (outline.lines.empty()) return {};
  const std::size_t cursor = document.OffsetOf(position, encoding);
  // The line the cursor is in: the last that begins at or before it.
  std::size_t line = 0;
  while (line + 1 < outline.lines.size() && outline.OffsetOf(document, line + 1) <= cursor) ++line;
  std::vector<std::size_t> targets;
  if (typed == kOnTypeFirstTrigger) {
    if (line > 0) targets.push_back(line - 1);
    targets.push_back(line);
  } else {
    const std::size_t within = std::min(cursor - outline.OffsetOf(document, line), outline.lines[line].size());
    if (typed.empty() || !FinishesFirstWord(outline.lines[line].substr(0, within), typed)) return {};
    targets.push_back(line);
  }
  std::vector<TextEdit> edits;
  for (const std::size_t target : targets) {
    if (target >= outline.starts.lines.size()) continue;  // at or after a stop, or after a Ctrl-Z
    if (std::optional<StartChange> change =
            StartChangeOf(document.text(), outline.lines[target], outline.starts.lines[target])) {
      edits.push_back({PositionOfOffset(document, change->begin, encoding),
                       PositionOfOffset(document, change->end, encoding), std::move(change->new_text)});
    }
  }
  return edits;
}

}  // namespace quorvane::lsp
