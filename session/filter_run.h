#pragma once

#include <functional>
#include <string_view>

#include "rules/dialect.h"

#include "files/line_ends.h"
#include "format/style.h"
#include "platform/console_device.h"

namespace quorvane::session {

// The filter (`quorvane -`), as editors call a formatter: one program from
// standard input, re-indented exactly as a run would rewrite a file, to
// standard output; no screen, no file touched. `line_ends` acts as on a run:
// under the DOS rules an LF-only program is one line, as a run reads it (and
// says so on `errors`); editors, whose buffers hold LF, pass --unix. On a stop nothing at all is
// written to standard output: the report and the plain-words line go to
// `errors`. Gives the exit status.
int RunFilter(platform::ByteStreams& streams, platform::DiagnosticOutput& errors,
              files::LineEnds line_ends, rules::Dialect dialect = rules::Dialect::kDbase);

// The same laid out in the style `style_of` gives for the program read (its
// bytes): the buffer's settings, with habits asked for read from the buffer
// itself.
using BufferStyle = std::function<format::Style(std::string_view program)>;
int RunFilter(platform::ByteStreams& streams, platform::DiagnosticOutput& errors, const BufferStyle& style_of);

}  // namespace quorvane::session
