#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "lsp/document_store.h"
#include "rules/block_outline.h"
#include "rules/dialect.h"
#include "session/reformat_line_starts.h"

namespace quorvane::lsp {

// A document read through the engine with its blocks gathered: the line
// starts (on a stop, those laid out before it) and the blocks the rules saw.
struct DocumentOutline {
  session::LineStartsResult starts;
  std::vector<rules::OutlineSpan> spans;  // `last` is kOpen for what was open at a stop

  // The last line `span` covers: its closer's, or its body's; for one open
  // at a stop, the last line laid out.
  std::size_t End(const rules::OutlineSpan& span) const {
    if (span.closer != rules::OutlineSpan::kOpen) return span.closer;
    if (span.last != rules::OutlineSpan::kOpen) return span.last;
    return std::max(span.first, starts.lines.empty() ? 0 : starts.lines.size() - 1);
  }
};

// The lines a run reads of `document`, as FormattingEdits reads them, with
// the empty last line after the last line end too when `with_empty_last`
// (the line an editor's cursor stands on after Enter at the end). A span
// ended by another's start rather than by its own keyword gives back the
// empty lines at its end. Throws std::bad_alloc when it does not fit in
// memory.
DocumentOutline OutlineOf(const Document& document, rules::Dialect dialect, bool with_empty_last = false);

}  // namespace quorvane::lsp
