#include "lsp/document_outline.h"

#include <string_view>

#include "lsp/line_edits.h"

namespace quorvane::lsp {
namespace {

bool IsBlankLine(std::string_view line) {
  for (const char c : line) {
    if (static_cast<unsigned char>(c) > 32) return false;
  }
  return true;
}

}  // namespace

DocumentOutline OutlineOf(const Document& document, rules::Dialect dialect, bool with_empty_last) {
  std::vector<std::string_view> lines = document.Lines();
  if (!with_empty_last) lines.resize(LinesRead(document));
  rules::BlockOutline outline;
  rules::IndentState state;  // CaseOpenFlag clear for each document
  DocumentOutline result{session::ReformatLineStarts(lines, state, dialect, &outline), outline.spans()};
  for (rules::OutlineSpan& span : result.spans) {
    if (span.last != rules::OutlineSpan::kOpen && span.closer == rules::OutlineSpan::kOpen) {
      while (span.last > span.first && IsBlankLine(document.Line(span.last))) --span.last;
    }
  }
  return result;
}

}  // namespace quorvane::lsp
