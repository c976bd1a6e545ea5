#pragma once

#include "rules/dialect.h"

#include "files/line_ends.h"
#include "platform/console_device.h"
#include "platform/host_file_system.h"
#include "session/run_targets.h"
#include "settings/program_styles.h"

#include <span>

namespace quorvane::session {

// --check: what a run would do, done in memory.
// Nothing is backed up, rewritten or locked, and no screen is shown. One
// line on `output` per matching file that would change or stop the run, in
// run order, and with `verbose` one per file already right too:
//   REPORT.PRG: would be re-indented
//   BAD.PRG:3: ENDDO closes a block that is not open
//   RO.PRG: Path/File access error; a run would stop here
//   MENU.PRG: already re-indented
// then a summary on `errors` ("1 file would be re-indented, 2 would stop,
// 1 already right"). CaseOpenFlag is carried from file to file as in a run,
// and the check goes on past a file a run would stop on. Gives 0 when no
// file would change, 1 when one would change or stop the run (a directory
// that cannot be listed included, told on `errors`).
//
// With `diff`, each file that would change is given on `output` as a
// unified diff instead (a patch and nothing else), and the lines of files
// that would stop go to `errors`.
struct CheckOptions {
  bool verbose = false;  // name the files already right too
  bool diff = false;     // the changes as a patch
  // The directories to check, each as a run would take it (CaseOpenFlag
  // starting clear in each); none is the current directory.
  std::span<const RunUnit> units = {};
  bool recursive = false;  // the units include subdirectories (said when a path holds no programs)
  // When given, each program's dialect and line ends come from its own style.
  settings::ProgramStyles* styles = nullptr;
  // -k: as a run that goes on past stops says it, the lines of the files that
  // would stop are listed again on `errors` after the summary.
  bool keep_going = false;
  // -j N: programs re-indented (and their patches made) at once; the lines,
  // the patch and the summary are the same as with one.
  unsigned jobs = 1;
};
int RunCheck(platform::HostFileSystem& files, platform::ReportOutput& output,
             platform::DiagnosticOutput& errors, files::LineEnds line_ends,
             rules::Dialect dialect = rules::Dialect::kDbase, CheckOptions options = {});

}  // namespace quorvane::session
