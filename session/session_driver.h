#pragma once

#include <span>
#include <string>
#include <vector>

#include "files/backup_copy.h"
#include "files/line_ends.h"
#include "files/line_sink.h"
#include "platform/console_device.h"
#include "platform/host_file_system.h"
#include "platform/termination_signals.h"
#include "rules/dialect.h"
#include "session/exit_status.h"
#include "session/run_targets.h"
#include "session/session_screens.h"
#include "settings/program_styles.h"

namespace quorvane::session {


// What a run works with; the real host or test doubles.
struct SessionServices {
  platform::HostFileSystem& files;
  platform::ConsoleCheck& console_check;
  platform::Keyboard& keyboard;
  platform::ReportOutput& report_output;
  platform::TerminationSignals& termination_signals;
  SessionScreens& screens;
  // When given, receives after a stop one line in plain words for standard
  // error (see ExplainStop), to be written once the screen is given back.
  std::string* stop_explanation = nullptr;
  // kUnix: LF ends a line too, and each file is written back with its own line end.
  files::LineEnds line_ends = files::LineEnds::kDos;
  // Whose block rules find a line's depth.
  rules::Dialect dialect = rules::Dialect::kDbase;
  // The text-file layer's block; tests make it small to cross many blocks.
  std::size_t text_block_size = files::LineSink::kDefaultBlockSize;
  // A program of up to this many bytes is read once, by its backup copy,
  // whose bytes the reading and the comparison take from memory; a larger
  // one is read again a block at a time. Tests set 0 to read every one so.
  std::size_t held_copy_limit = files::kHeldCopyLimit;
  // A held program of at least this many bytes has its copy finished on a
  // thread of its own while it is read. Tests set 0 to take that way always.
  std::size_t finish_aside_from = files::kFinishAsideFrom;
  // When given, receives lines for standard error about files the run read
  // in a way their author may not have meant (Unix line ends read the DOS
  // way), to be written once the screen is given back.
  std::vector<std::string>* notices = nullptr;
  // The directories of the run, one after the other; none is the plain run
  // in the current directory.
  std::span<const RunUnit> units = {};
  bool recursive = false;  // the units include subdirectories (said in notices)
  // When given, each program's dialect and line ends come from its own
  // style (the command line over its .editorconfig files) instead of the two
  // above.
  settings::ProgramStyles* styles = nullptr;
  // false: no backup is made; each program that changes is written as a new
  // file that is renamed over it. A program's own style decides where given.
  bool backup = true;
  // -k: a program that stops is left untouched, its report shown without the
  // key wait, and the run goes on with the next; each stop's plain-words
  // line is added here (and written at once to `stop_lines`, when given).
  // One key wait at the end when there was a stop; the status is then 1.
  bool keep_going = false;
  std::vector<std::string>* passed_stops = nullptr;
  platform::DiagnosticOutput* stop_lines = nullptr;
  // -j: programs of a directory in work at once, each by a job of its own.
  // With more than one, a stop that ends the run starts no program more
  // and lets those in work finish; the window, the stops and the notices
  // come in the order of a run of one job.
  unsigned jobs = 1;
};

// The whole run: in each directory, every ordinary file matching "*.prg"
// (or the programs named there) is backed up, read, re-indented and
// rewritten, one after the other. The title shows before the first file and
// the closing screen after the last, once for the whole run; a stop ends it
// (with `keep_going`, only a stop that leaves a program not whole does).
// Gives the exit status.
int RunSession(SessionServices& services);

}  // namespace quorvane::session
