#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "files/text_file.h"
#include "rules/dbase_rules.h"
#include "rules/dialect.h"
#include "session/reformat_engine.h"

namespace quorvane::session {

// A program in memory through the re-indent a run makes of a file: read by
// LineReader's rules for the line ends given (kDos: only CR ends a line, so
// an LF-only program is one line; kUnix: LF too), re-indented by the
// dialect's rules (with `state` carried in and out, as from file to file),
// and written back with CR LF, or, for kUnix, with its own first line end.
// Used by --check and the filter, so both give exactly the bytes a run under
// the same options would leave.
struct ReformatResult {
  std::string text;                 // the new bytes; empty on a stop
  std::optional<EngineStop> stop;   // where the blocks do not balance
  bool read_as_one_line = false;    // LF bytes in one line: Unix line ends read the DOS way
};

// Reads `bytes` into `engine` by the text-file layer's rules for
// `line_ends`, `state` carried in and out; gives the first line end read.
// Throws std::bad_alloc when the program does not fit in memory.
files::LineEnd ReadBytesInto(ReformatEngine& engine, std::string_view bytes, files::LineEnds line_ends,
                             rules::IndentState& state);

// Throws std::bad_alloc when the program does not fit in memory.
ReformatResult ReformatText(std::string_view bytes, files::LineEnds line_ends, rules::IndentState& state,
                            rules::Dialect dialect = rules::Dialect::kDbase);

}  // namespace quorvane::session
