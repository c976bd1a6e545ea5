#pragma once

#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/backup_copy.h"
#include "files/compare_line_sink.h"
#include "files/file_line_sink.h"
#include "files/line_ends.h"
#include "files/line_reader.h"
#include "platform/host_file_system.h"
#include "platform/termination_signals.h"
#include "rules/dialect.h"
#include "session/depth_carry.h"
#include "session/reformat_engine.h"
#include "session/rewrite_refusals.h"
#include "session/run_ledger.h"
#include "session/session_screens.h"
#include "session/stop_explanation.h"
#include "settings/program_styles.h"

namespace quorvane::files {
class BackupCopy;
class RunError;
}  // namespace quorvane::files

namespace quorvane::session {

// An interrupt held back while a file was copied, read or compared, before
// anything of it was cut: the copy is thrown away. On the real hosts the
// signal ends the process as soon as it is let through; this ends the run
// where it does not.
struct RunInterrupted {};

// The marker of several jobs in one directory (see MarkJobsAtWork), made
// once, by the first job that marks a rewrite there.
class JobsMarker {
 public:
  JobsMarker(platform::HostFileSystem& files, unsigned jobs) : files_(files), jobs_(jobs) {}
  // Makes it beside `program` unless it is made; stops the run when it cannot.
  void MakeBeside(const std::string& program);
  bool made() const {
    const std::lock_guard lock(mutex_);
    return made_;
  }

 private:
  platform::HostFileSystem& files_;
  unsigned jobs_;
  mutable std::mutex mutex_;
  bool made_ = false;
};

// The jobs of `jobs` that a limit of `open_files_limit` files open at once
// (0: none) leaves room for, one at least: a job holds up to three files
// open (a program and its backup's copy, its new file, or a put-back's two),
// and the run has a few of its own, standard streams and directories.
unsigned JobsWithinOpenFiles(unsigned jobs, std::size_t open_files_limit);

// What a run is set to, for each of its programs.
struct ProgramRunSettings {
  files::LineEnds line_ends = files::LineEnds::kDos;
  rules::Dialect dialect = rules::Dialect::kDbase;
  std::size_t text_block_size = files::LineSink::kDefaultBlockSize;
  bool backup = true;
  // A program of up to this many bytes is read by its backup copy alone,
  // whose copy is finished aside from this size on.
  std::size_t held_copy_limit = files::kHeldCopyLimit;
  std::size_t finish_aside_from = files::kFinishAsideFrom;
};

// One program of the run, as the window names it.
struct ProgramInHand {
  std::string found_name;
  std::string shown_name;
  // Its own style, where the run has styles; null: the run's dialect and line ends.
  const settings::SettledStyle* settled = nullptr;
  std::size_t directory = 0;  // how many directories of the run came before its own
};

// The steps of one program: backed up, read, re-indented and rewritten, or
// without a backup written as a new file renamed over it. A stop is thrown
// (RunError, RunInterrupted) with what it left in stop_context(). One job
// works with one of these, on one program at a time.
class ProgramRun {
 public:
  ProgramRun(platform::HostFileSystem& files, platform::TerminationSignals& signals, RunLedger& ledger,
             const ProgramRunSettings& settings);
  ProgramRun(const ProgramRun&) = delete;
  ProgramRun& operator=(const ProgramRun&) = delete;

  // With several jobs: the job's own marker (from 1) after the directory's
  // marker of jobs; with one (0, the default), the directory's marker.
  void SetJob(unsigned job, JobsMarker* jobs_marker) {
    job_ = job;
    jobs_marker_ = jobs_marker;
  }

  // The window's steps go to `screens`, notices about the file to `notices`
  // (when given), and the dBASE rules' state comes from and goes on to `carry`.
  void Process(const ProgramInHand& program, SessionScreens& screens, DepthCarry& carry,
               std::vector<std::string>* notices);

  // After a stop: what it left, and the sink still open, for the report to close.
  const StopContext& stop_context() const { return stop_context_; }
  StopContext& stop_context() { return stop_context_; }
  files::LineSink& open_sink() {
    if (comparison_.IsOpen()) return comparison_;
    return file_sink_;
  }
  // A failed rewrite could not drop its mark.
  bool marker_left() const { return marker_left_; }
  // The last program's text was changed (whole, by a stop or not).
  bool rewritten() const { return rewritten_; }
  // Whether the program a stop left is whole, as it was or with its whole
  // new text, and the directory without a mark: the run may go on.
  bool LeftWhole(const files::RunError& error) const;

 private:
  void ProcessWithoutBackup(const std::string& name);
  void LookAtProgram(const std::string& name, platform::FileIdentity& identity, platform::FileStamp& stamp);
  void ReplaceLines(const std::string& name, const platform::FileIdentity& source,
                    const platform::FileStamp& stamp);
  [[noreturn]] void Refuse(const Refusal& refusal);
  void MakeBackup(files::BackupCopy& backup, const std::string& source, const std::string& destination);
  void FinishBackup(files::BackupCopy& backup);
  bool HandledInADirectoryBefore(const platform::FileIdentity& source);
  void PlaceBackup(files::BackupCopy& backup);
  bool WouldChange(const std::string& name, const platform::FileIdentity& source);
  void StopIfInterrupted(std::size_t lines);
  void KeepUnchanged(files::BackupCopy& backup, const std::string& name, const platform::FileIdentity& source);
  void ShowUnwrittenCounts();
  void KeepEarlierBackup(files::BackupCopy& backup);
  void SetWrittenLineEnd();
  // `held`: the program's bytes as its backup copy read them, read from there.
  void ReadLines(const std::string& name, const platform::FileIdentity& source,
                 std::optional<std::string_view> held = std::nullopt);
  void ReadOnce(const std::string& name, const platform::FileIdentity& source, std::optional<std::string_view> held,
                rules::IndentState& state);
  void TakeStyleOf(const std::string& name, const settings::SettledStyle* settled);
  void ReportPassStop();
  void WriteLines(const std::string& name, const std::string& backup, const platform::FileIdentity& source,
                  const platform::FileStamp& stamp);
  // Writes the program in place, or as a new file (`replace`, set too when
  // the program has gained a name since its backup).
  void WriteLinesOut(const std::string& name, const platform::FileIdentity& source,
                     const platform::FileStamp& stamp, bool& replace);
  void OpenNewFile(const std::string& name, const platform::FileIdentity& source, const platform::FileStamp& stamp,
                   std::string_view owner_words);
  void WriteAllLines();
  void MarkBegun(const std::string& name, const std::string& backup);
  void MarkDone(const std::string& name);

  platform::HostFileSystem& files_;
  platform::TerminationSignals& signals_;
  RunLedger& ledger_;
  const ProgramRunSettings settings_;
  files::LineReader reader_;
  files::CompareLineSink comparison_;  // whether a rewrite would change the file
  files::FileLineSink file_sink_;      // the rewrite
  ReformatEngine engine_;              // the lines of the file in hand
  RefusalFinder refusals_;             // what the run refuses before it touches a program, as --check finds it
  unsigned job_ = 0;
  JobsMarker* jobs_marker_ = nullptr;

  // The program in hand.
  SessionScreens* screens_ = nullptr;
  DepthCarry* carry_ = nullptr;
  std::vector<std::string>* notices_ = nullptr;
  std::size_t directory_ = 0;
  files::LineEnds line_ends_;
  std::size_t line_count_ = 0;
  StopContext stop_context_;
  bool backup_ = true;          // the file in hand gets a backup
  bool marker_left_ = false;    // a failed rewrite could not drop its mark
  bool rewritten_ = false;
};

}  // namespace quorvane::session
