#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "files/text_file.h"
#include "session/reformat_rules.h"

namespace quorvane::session {

// A program in memory put through what a run does to a file, without the
// file: read by the text-file layer's rules, leading blanks off, the "@"
// rule, the indentation (with `state` carried in and out, as from file to
// file), and written back with CR LF, or, for kUnix, with its own first line
// end. Used by --check and the filter, so both give exactly the bytes a run
// would leave.
struct ReformatResult {
  std::string text;                 // the new bytes; empty on a stop
  std::optional<IndentStop> stop;   // a closing keyword that closed too much
  std::string stop_keyword;         // that keyword as the program wrote it
};

ReformatResult ReformatText(std::string_view bytes, files::LineEnds line_ends, IndentState& state);

}  // namespace quorvane::session
