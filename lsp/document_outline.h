#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <vector>

#include "format/style.h"
#include "lsp/document_store.h"
#include "rules/block_outline.h"
#include "rules/dialect.h"
#include "session/reformat_line_starts.h"

namespace quorvane::lsp {

// A document read through the engine with its blocks gathered: the
// program's lines as a run reads them (ProgramLines), their starts (on a
// stop, those laid out before it) and the blocks the rules saw. Lines are
// the program's, counted from 0; PositionOf turns them into the editor's.
struct DocumentOutline {
  std::vector<std::string_view> lines;    // views into the document's text
  session::LineStartsResult starts;
  std::vector<rules::OutlineSpan> spans;  // `last` is kOpen for what was open at a stop

  // The last line `span` covers: its closer's, or its body's; for one open
  // at a stop, the last line laid out.
  std::size_t End(const rules::OutlineSpan& span) const {
    if (span.closer != rules::OutlineSpan::kOpen) return span.closer;
    if (span.last != rules::OutlineSpan::kOpen) return span.last;
    return std::max(span.first, starts.lines.empty() ? 0 : starts.lines.size() - 1);
  }
  // Where line `line` begins in the document's text.
  std::size_t OffsetOf(const Document& document, std::size_t line) const {
    return static_cast<std::size_t>(lines[line].data() - document.text().data());
  }
};

// The outline of `document`; with `with_empty_last`, the empty line after
// the last line end is read too (the line an editor's cursor stands on after
// Enter at the end). A span ended by another's start rather than by its
// own keyword gives back the blank lines at its end. Throws std::bad_alloc
// when it does not fit in memory.
DocumentOutline OutlineOf(const Document& document, const format::Style& style, bool with_empty_last = false);
// The same in the default style of `dialect`: the blocks do not depend on the layout.
inline DocumentOutline OutlineOf(const Document& document, rules::Dialect dialect, bool with_empty_last = false) {
  return OutlineOf(document, format::DefaultStyle(dialect), with_empty_last);
}

// The editor's position of byte `offset` of the document's text (within a
// line or at its end).
Position PositionOfOffset(const Document& document, std::size_t offset, PositionEncoding encoding);

}  // namespace quorvane::lsp
