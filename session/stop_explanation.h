#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "files/run_error.h"

namespace quorvane::session {

// What a run had in hand when it stopped, kept by the driver as it goes, so
// that the stop can be told in plain words besides the report line.
struct StopContext {
  enum class Stage {
    NoFile,      // before the first file, or between files
    BackingUp,   // the file in hand is untouched and has no new backup
    BackedUp,    // untouched, with its copy in the backup
    PutBack,     // its rewrite failed and the original was put back
    NotPutBack,  // its rewrite failed and the original could not be put back
    Rewritten,   // its new text is whole, but the run stopped after it
  };
  Stage stage = Stage::NoFile;
  std::string file;    // as found; empty when none is in hand
  std::string backup;
  // The backup holds this run's copy of the file; otherwise a backup already
  // there was kept, which holds the text before an earlier rewrite.
  bool backup_made = false;
  std::size_t files_before = 0;  // rewritten earlier in this run, in this directory or one before
  std::size_t files_after = 0;   // not reached
  // A closing keyword that closed too much: its line, and the keyword as the
  // file wrote it.
  std::size_t line_number = 0;
  std::string keyword;
  // What the rules found there, in plain words ("ENDIF closes a block that is not open").
  std::string explanation;
  // The reason in plain words where the report's text says too little.
  std::string reason;
  // A marker left by an earlier run.
  std::string marker;
  // The file in hand had no backup made (it is replaced by a new file).
  bool no_backup = false;
  // The run goes on past this stop (-k): nothing is said of the files
  // before and after it.
  bool run_goes_on = false;
  // With several jobs: the files after it that jobs in work then rewrote.
  std::vector<std::string> rewritten_after = {};
};

// One line for standard error: where the run stopped, why, in the host's own
// words when a host call failed, and what the stop left. For example
// "quorvane: REPORT.PRG line 409: ENDIF closes a block that is not open;
// REPORT.PRG was left as it was (its copy is REPORT.BAK)".
std::string ExplainStop(const files::RunError& error, const StopContext& context);

// The line before the stops a run went on past (-k), listed again at its end:
// "quorvane: 2 programs stopped and were left as they were:".
std::string PassedStopsHeading(std::size_t count);

}  // namespace quorvane::session
