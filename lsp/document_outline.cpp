/*
 * Lays out a document's lines while gathering its blocks, then trims the spans, and separately
 * finds the editor's position of a byte offset by binary search over the line starts.
 */
#include "lsp/document_outline.h"

#include "lsp/line_edits.h"
#include "rules/dbase_rules.h"

namespace quorvane::lsp {

DocumentOutline OutlineOf(const Document& document, const format::Style& style, bool with_empty_last) {
  DocumentOutline result;
  result.lines = ProgramLines(document);
  const std::string_view text = document.text();
  if (with_empty_last && (text.empty() || text.back() == '\n' || text.back() == '\r')) {
    // An empty view, but one that points at the text's end, so OffsetOf can still subtract
    // pointers and get the text's size.
    result.lines.push_back(text.substr(text.size()));
  }
  rules::BlockOutline outline;
  rules::IndentState state;  // CaseOpenFlag clear for each document
  result.starts = session::ReformatLineStarts(result.lines, state, style, &outline);
  result.spans = outline.spans();
  for (rules::OutlineSpan& span : result.spans) {
    if (span.last == rules::OutlineSpan::kOpen || span.closer != rules::OutlineSpan::kOpen) continue;
    // Stops at the span's first line, so a span never shrinks to nothing.
    while (span.last > span.first &&
           rules::LeadingBlanks(result.lines[span.last]) == result.lines[span.last].size()) {
      --span.last;
    }
  }
  return result;
}

Position PositionOfOffset(const Document& document, std::size_t offset, PositionEncoding encoding) {
  // The last line that begins at or before the offset.
  std::size_t low = 0;
  std::size_t high = document.line_count();
  while (high - low > 1) {
    const std::size_t middle = low + (high - low) / 2;
    if (document.LineStart(middle) <= offset) {
      low = middle;
    } else {
      high = middle;
    }
  }
  // An offset inside the line end is held to the line's length: in "ab\r\n", offset 3 gives byte
  // 2.
  const std::size_t byte = std::min(offset - std::min(offset, document.LineStart(low)), document.Line(low).size());
  return {low, document.CharacterAt(low, byte, encoding)};
}

}  // namespace quorvane::lsp
