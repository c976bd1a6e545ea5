#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "format/line_layout.h"
#include "format/style.h"
#include "rules/block_outline.h"
#include "rules/dbase_rules.h"
#include "rules/dialect.h"
#include "session/reformat_engine.h"

namespace quorvane::session {

// What the re-indent puts at the start of one line (format/line_layout.h).
using LineStart = format::LineStart;

struct LineStartsResult {
  // One for each line read: every line but those after a Ctrl-Z (which ends
  // the text, as in a run). On a stop, only the lines the rules laid out
  // before they stopped (all of them for a block left open at the end): a
  // run writes none of them, but each has the start it would have if the
  // lines after it balanced.
  std::vector<LineStart> lines;
  std::optional<EngineStop> stop;  // where the blocks do not balance
};

// The re-indent of a program given as its lines, without their line ends,
// as an editor splits its buffer (at LF, CR LF and lone CR): the same
// engine and rules as a run, read line for line, so the starts pair with
// the lines given whatever line ends the buffer holds. Every line given is
// read, an empty last one too: leave out the empty "line" after a buffer's
// last line end, which a run does not see. `state` carries
// CaseOpenFlag in and out. With an `outline`, the rules' blocks are gathered
// into it too. Throws std::bad_alloc when it does not fit in memory.
LineStartsResult ReformatLineStarts(std::span<const std::string_view> lines, rules::IndentState& state,
                                    const format::Style& style, rules::BlockOutline* outline = nullptr);
// The same in the default style of `dialect`.
inline LineStartsResult ReformatLineStarts(std::span<const std::string_view> lines, rules::IndentState& state,
                                           rules::Dialect dialect = rules::Dialect::kDbase,
                                           rules::BlockOutline* outline = nullptr) {
  return ReformatLineStarts(lines, state, format::DefaultStyle(dialect), outline);
}

}  // namespace quorvane::session
