#pragma once

#include "rules/dialect.h"

#include "files/line_ends.h"
#include "platform/console_device.h"
#include "settings/style_settings.h"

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
// The same in a settled style (with --stdin-filename, the file's), its
// habits, when it asks for them, read from the program on standard input.
int RunFilter(platform::ByteStreams& streams, platform::DiagnosticOutput& errors,
              const settings::SettledStyle& settled);

}  // namespace quorvane::session
