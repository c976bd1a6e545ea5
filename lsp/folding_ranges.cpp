#include "lsp/folding_ranges.h"

#include <algorithm>
#include <cstddef>
#include <map>

#include "lsp/document_outline.h"

namespace quorvane::lsp {

nlohmann::json FoldingRanges(const Document& document, rules::Dialect dialect) {
  const DocumentOutline outline = OutlineOf(document, dialect);
  std::map<std::size_t, std::size_t> ends;  // by first line: a client keeps one range per line
  const auto add = [&](std::size_t first, std::size_t last) {
    // In the editor's lines, which a lone CR within a line does not end.
    first = PositionOfOffset(document, outline.OffsetOf(document, first), PositionEncoding::kUtf8).line;
    last = PositionOfOffset(document, outline.OffsetOf(document, last), PositionEncoding::kUtf8).line;
    if (last <= first) return;
    std::size_t& end = ends[first];
    end = std::max(end, last);
  };
  for (const rules::OutlineSpan& span : outline.spans) {
    if (span.last != rules::OutlineSpan::kOpen) add(span.first, span.last);
  }
  const std::vector<session::LineStart>& starts = outline.starts.lines;
  for (std::size_t at = 0; at < starts.size(); ++at) {
    if (!starts[at].kept || at == 0 || starts[at - 1].kept) continue;
    std::size_t last = at;
    while (last + 1 < starts.size() && starts[last + 1].kept) ++last;
    add(at - 1, last);  // the TEXT line and its kept lines
  }
  nlohmann::json ranges = nlohmann::json::array();
  for (const auto& [first, last] : ends) ranges.push_back({{"startLine", first}, {"endLine", last}});
  return ranges;
}

}  // namespace quorvane::lsp
