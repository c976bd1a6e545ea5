#pragma once

#include <string>
#include <string_view>

namespace quorvane::session {

// A file name as it may stand in a line written to standard output or
// standard error: control bytes (C0, DEL, and the C1 controls, raw or as
// UTF-8) and bytes that are not UTF-8 are shown as escapes ("\e", "\n",
// "\x9b"), so a name never moves a terminal's cursor or forges a line.
// Everything else, UTF-8 letters of any script too, is kept as it is.
std::string QuotedName(std::string_view name);

}  // namespace quorvane::session
