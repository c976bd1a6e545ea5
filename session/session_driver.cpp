#include "session/session_driver.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "files/directory_search.h"
#include "files/failure_texts.h"
#include "files/rewrite_guard.h"
#include "files/run_error.h"
#include "platform/ascii_case.h"
#include "session/depth_carry.h"
#include "session/entries_met.h"
#include "session/error_stop.h"
#include "session/file_names.h"
#include "session/program_run.h"
#include "session/quoted_name.h"
#include "session/rewrite_refusals.h"
#include "session/run_ledger.h"
#include "session/screen_recording.h"
#include "session/stop_explanation.h"

namespace quorvane::session {
namespace {

using files::FailureStep;
using files::RunError;

// One entry of the name table: the found name in a field of at least 12
// blanks, and the length of the name, so that a name with blanks of its own
// is still opened under exactly the name the directory gave.
struct NameEntry {
  std::string field;
  std::size_t name_length = 0;

  std::string FoundName() const { return field.substr(0, name_length); }
};

ProgramRunSettings SettingsOf(const SessionServices& services) {
  return {services.line_ends, services.dialect, services.text_block_size, services.backup,
          services.held_copy_limit, services.finish_aside_from};
}

// The signals as the jobs see them: the run holds them back for as long as
// its jobs work in a directory (threads take the hold of the one that starts
// them), so a job's own holds have nothing to add; an interrupt held back
// still ends the work that has cut nothing yet.
class HeldForTheJobs final : public platform::TerminationSignals {
 public:
  explicit HeldForTheJobs(platform::TerminationSignals& run) : run_(run) {}
  void Defer() override {}
  void Allow() override {}
  bool InterruptPending() override { return run_.InterruptPending(); }

 private:
  platform::TerminationSignals& run_;
};

// What became of one program a job took, for the run to say in its turn.
struct JobOutcome {
  ScreenRecording screens;
  std::vector<std::string> notices;
  std::exception_ptr failure;  // a stop: RunError, RunInterrupted, or out of memory
  StopContext stop_context;
  bool left_whole = false;  // of a RunError: the run may go on past it
  bool marker_left = false;
  bool rewritten = false;
  bool done = false;
};

// A backup's name as a host that folds case sees it: programs whose backups
// may meet are taken one after the other, in the run's order, so that the
// run says of them what one job says.
std::string FoldedName(std::string name) {
  for (char& c : name) c = platform::AsciiUpper(c);
  return name;
}

class SessionRun {
 public:
  explicit SessionRun(SessionServices& services)
      : services_(services),
        search_(services.files),
        entries_met_(services.files),
        program_(services.files, services.termination_signals, ledger_, SettingsOf(services)) {}

  ~SessionRun();
  SessionRun(const SessionRun&) = delete;
  SessionRun& operator=(const SessionRun&) = delete;

  int Run();
  bool passed_stops() const { return stops_passed_ > 0; }
  // The sink still open when the run stops, for the report to close.
  files::LineSink& open_sink() { return program_.open_sink(); }
  const StopContext& stop_context() const { return stop_context_; }
  // With several jobs, what stopped besides the stop that ended the run.
  const std::vector<std::string>& other_stops() const { return other_stops_; }

 private:
  bool RunDirectory(const RunUnit& unit, bool units_after);
  bool FindNames(const RunUnit& unit);
  void EnterDirectory(const RunUnit& unit);
  void LockDirectory(const std::string& directory_part);
  void CollectNames();
  // `searched`: the names came from a listing of the directory, which met its jobs' markers.
  void RefuseUnfinishedRewrites(bool searched);
  void RemoveWorkFilesLeft();
  [[noreturn]] void Refuse(const Refusal& refusal);
  ProgramInHand InHand(const NameEntry& entry, std::size_t directory_length,
                       std::optional<settings::SettledStyle>& settled);
  void ProcessFile(const NameEntry& entry, std::size_t directory_length);
  // ProcessFile, or under keep_going the stop of a program left whole noted
  // and reported, and the run goes on.
  void ProcessOrPassOver(const NameEntry& entry, std::size_t directory_length);
  void PassOver(const RunError& error, StopContext context);
  void ProcessSideBySide(std::size_t directory_length, bool units_after);

  SessionServices& services_;
  platform::FileHandle directory_lock_;
  bool directory_locked_ = false;
  files::DirectorySearch search_;
  std::vector<NameEntry> name_table_;  // of the directory in hand
  bool title_shown_ = false;
  std::size_t files_done_ = 0;  // in the directories before
  rules::IndentState indent_state_;  // lives for a directory: CaseOpenFlag carries over
  StopContext stop_context_;
  std::size_t directories_done_ = 0;
  EntriesMet entries_met_;  // as --check passes over an entry reached again
  RunLedger ledger_;        // what the run has rewritten and backed up, by file
  ProgramRun program_;      // the one job's
  HeldForTheJobs held_signals_{services_.termination_signals};
  std::vector<std::unique_ptr<ProgramRun>> jobs_;  // with several, each job's, made as needed
  std::size_t stops_passed_ = 0;  // under keep_going
  std::vector<std::string> other_stops_;
};

SessionRun::~SessionRun() {
  if (directory_locked_) services_.files.ReleaseDirectory(directory_lock_);
  services_.files.LeaveDirectory();
}

int SessionRun::Run() {
  bool any_programs = false;
  VisitUnits(
      services_.units,
      [&](const RunUnit& unit, bool units_after) {
        const bool found = RunDirectory(unit, units_after);
        any_programs |= found;
        return found;
      },
      [&](const std::string& path) {
        // The plain run says it with its no-files screen alone, as it always did.
        if (services_.notices != nullptr && !services_.units.empty()) {
          services_.notices->push_back(NoProgramsNotice(path, services_.recursive));
        }
      });
  if (!any_programs) {
    services_.screens.ShowNoFiles();
    return kExitFinished;
  }
  services_.screens.ShowSessionEnd();
  return kExitFinished;
}

// One directory as a run started in it, without its own title and closing
// screens. Gives whether it held programs.
bool SessionRun::RunDirectory(const RunUnit& unit, bool units_after) {
  indent_state_ = {};
  stop_context_.files_before = files_done_;
  EnterDirectory(unit);
  LockDirectory(unit.directory_part);
  if (!FindNames(unit)) return false;
  RefuseUnfinishedRewrites(unit.programs.empty());
  if (unit.programs.empty()) RemoveWorkFilesLeft();
  if (const platform::HostError error = entries_met_.EnterDirectory(unit.directory_part)) {
    stop_context_.reason = UnlistedDirectoryWords(unit.directory_part, error);
    throw RunError(files::TextForHostError(error, files::FileCall::OpenForReading),
                   {FailureStep::DirectorySearch, files::DetailOf(error.code)}, error);
  }
  if (!title_shown_) services_.screens.ShowTitle();
  title_shown_ = true;
  if (services_.jobs > 1 && name_table_.size() > 1) {
    ProcessSideBySide(unit.directory_part.size(), units_after);
  } else {
    for (std::size_t k = 0; k < name_table_.size(); ++k) {
      stop_context_.files_before = files_done_ + k;
      stop_context_.files_after = name_table_.size() - k - 1 + (units_after ? 1 : 0);
      ProcessOrPassOver(name_table_[k], unit.directory_part.size());
    }
  }
  files_done_ += name_table_.size();
  ++directories_done_;
  return true;
}

// The programs of the directory: those named, or every one the search finds.
// The list is complete before the first file is touched, so nothing the run
// creates or rewrites can enter it.
bool SessionRun::FindNames(const RunUnit& unit) {
  name_table_.clear();
  if (!unit.programs.empty()) {
    for (const std::string& program : unit.programs) {
      NameEntry entry{program, program.size()};
      if (entry.field.size() < files::kNameField) entry.field.resize(files::kNameField, ' ');
      name_table_.push_back(std::move(entry));
    }
    return true;
  }
  const std::string mask = unit.directory_part + std::string(kProgramMask);
  const std::int16_t found = search_.FindFirst(mask, 0);
  if (found == files::find_result::kNoMoreFiles || found == files::find_result::kFileNotFound) return false;
  if (found != files::find_result::kFound) {
    // A directory that cannot be listed may well hold programs.
    const platform::HostError& refusal = search_.last_error();
    stop_context_.reason = UnlistedDirectoryWords(unit.directory_part, refusal);
    throw RunError(files::TextForHostError(refusal, files::FileCall::OpenForReading),
                   {FailureStep::DirectorySearch, files::DetailOf(refusal.code)}, refusal);
  }
  CollectNames();
  return true;
}

// The directory is held by descriptor while the run works in it: its work
// files are made and cleared up where it is, even when it is renamed, and
// no length of its path stops the run.
void SessionRun::EnterDirectory(const RunUnit& unit) {
  if (directory_locked_) services_.files.ReleaseDirectory(directory_lock_);
  directory_locked_ = false;
  if (const platform::HostError error = services_.files.EnterDirectory(unit.directory_part, unit.found_in_tree)) {
    stop_context_.reason = UnlistedDirectoryWords(unit.directory_part, error);
    throw RunError(files::TextForHostError(error, files::FileCall::OpenForReading),
                   {FailureStep::DirectorySearch, files::DetailOf(error.code)}, error);
  }
}

// One run per directory: a second one would back up and rewrite the same
// files under the first one's hands. The lock of the directory before is
// let go first.
void SessionRun::LockDirectory(const std::string& directory_part) {
  if (directory_locked_) services_.files.ReleaseDirectory(directory_lock_);
  directory_locked_ = false;
  if (const platform::HostError error = services_.files.LockDirectory(platform::DirectoryNamed(directory_part),
                                                                      directory_lock_, directory_locked_)) {
    if (!directory_part.empty()) {
      stop_context_.reason = "another Quorvane run is at work in " +
                             QuotedName(platform::DirectoryNamed(directory_part));
    }
    throw RunError(files::TextForHostError(error, files::FileCall::OpenForWriting),
                   {FailureStep::LockDirectory, files::DetailOf(error.code)}, error);
  }
}

void SessionRun::CollectNames() {
  do {
    NameEntry entry{std::string(files::kNameField, ' ')};
    entry.name_length = static_cast<std::size_t>(search_.GetFoundName(entry.field));
    name_table_.push_back(std::move(entry));
  } while (search_.FindNext() == files::find_result::kFound);
}

// A file that an earlier run was cut short rewriting may be half written: a
// new backup of it would replace the only copy of its original.
void SessionRun::RefuseUnfinishedRewrites(bool searched) {
  std::vector<std::string> names;
  for (const NameEntry& entry : name_table_) names.push_back(entry.FoundName());
  std::string idle_marker;
  const std::optional<files::UnfinishedRewrite> found = files::FindUnfinishedRewrite(
      services_.files, names, &idle_marker, searched ? search_.area().job_markers : std::vector<std::string>{});
  // Left by a run of several jobs that ended between its last program and
  // the marker's removal: it marks nothing. A marker of the next run of
  // several jobs would replace it all the same.
  if (!idle_marker.empty()) services_.files.Remove(idle_marker);
  if (!found) return;
  const UnfinishedRewriteStop stop = StopOfUnfinishedRewrite(*found);
  stop_context_.marker = found->marker;
  stop_context_.file = stop.program;
  stop_context_.backup = stop.backup;
  Refuse(stop.refusal);
}

// The work files of a run that was cut short, which the search met: none
// holds anything that is not somewhere else (the program is whole until its
// new text is renamed over it or its backup is in place), and a tree under
// version control would list them. One that will not go is only clutter.
void SessionRun::RemoveWorkFilesLeft() {
  for (const std::string& name : search_.area().work_files_left) {
    if (services_.files.Remove(name)) continue;
    if (services_.notices != nullptr) {
      services_.notices->push_back("quorvane: removed " + QuotedName(name) + ", left by a run that was cut short");
    }
  }
}

// Stops the run with a refusal found before the program was touched.
void SessionRun::Refuse(const Refusal& refusal) {
  stop_context_.reason = RefusalWords(refusal);
  throw refusal.error;
}

// The program of `entry` as a job takes it; its style is settled into `settled`.
ProgramInHand SessionRun::InHand(const NameEntry& entry, std::size_t directory_length,
                                 std::optional<settings::SettledStyle>& settled) {
  ProgramInHand program;
  program.found_name = entry.FoundName();
  program.shown_name = PreparedName(std::string_view(entry.field).substr(directory_length));
  program.directory = directories_done_;
  if (services_.styles != nullptr) {
    settled = services_.styles->For(program.found_name);
    program.settled = &*settled;
  }
  return program;
}

void SessionRun::ProcessFile(const NameEntry& entry, std::size_t directory_length) {
  std::optional<settings::SettledStyle> settled;
  const ProgramInHand program = InHand(entry, directory_length, settled);
  // Reached again through another path to its directory: done already, and
  // its backup holds its original.
  if (!entries_met_.FirstTime(program.found_name)) {
    services_.screens.ShowFileStart(program.shown_name);
    return;
  }
  CarriedInTurn carry(indent_state_);
  try {
    program_.Process(program, services_.screens, carry, services_.notices);
  } catch (...) {
    const std::size_t before = stop_context_.files_before;
    const std::size_t after = stop_context_.files_after;
    stop_context_ = program_.stop_context();
    stop_context_.files_before = before;
    stop_context_.files_after = after;
    throw;
  }
}

void SessionRun::ProcessOrPassOver(const NameEntry& entry, std::size_t directory_length) {
  if (!services_.keep_going) return ProcessFile(entry, directory_length);
  try {
    ProcessFile(entry, directory_length);
  } catch (const RunError& error) {
    if (!program_.LeftWhole(error)) throw;
    PassOver(error, stop_context_);
    ReportRunError(error, open_sink(), services_.report_output, services_.keyboard, false);
    stop_context_ = {};
  }
}

// A stop the run goes on past: said in plain words now and listed again at the end.
void SessionRun::PassOver(const RunError& error, StopContext context) {
  context.run_goes_on = true;
  const std::string line = ExplainStop(error, context);
  ++stops_passed_;
  if (services_.passed_stops != nullptr) services_.passed_stops->push_back(line);
  if (services_.stop_lines != nullptr) services_.stop_lines->WriteLine(line);
}

// The programs of the directory in hand on up to `jobs` jobs at once, each
// with every promise of a run of one job, and the window, the stops and the
// notices in the order of a run of one job, as the programs finish. A stop
// that ends the run starts no program more; those in work finish, and the
// stop says which of them were rewritten.
void SessionRun::ProcessSideBySide(std::size_t directory_length, bool units_after) {
  const std::size_t count = name_table_.size();
  const unsigned jobs = static_cast<unsigned>(std::min<std::size_t>(services_.jobs, count));
  // Settled here, where the styles are read: the jobs only take them.
  std::vector<std::optional<settings::SettledStyle>> settled(count);
  std::vector<ProgramInHand> programs;
  std::vector<bool> first_time(count);
  std::vector<std::optional<std::size_t>> after(count);  // the program whose backup's name it may share
  std::unordered_map<std::string, std::size_t> last_with_backup;  // by the folded name
  for (std::size_t k = 0; k < count; ++k) {
    programs.push_back(InHand(name_table_[k], directory_length, settled[k]));
    first_time[k] = entries_met_.FirstTime(programs[k].found_name);
    if (!first_time[k]) continue;
    const auto [earlier, first] = last_with_backup.try_emplace(FoldedName(BackupName(programs[k].found_name)), k);
    if (!first) after[k] = std::exchange(earlier->second, k);
  }
  while (jobs_.size() < jobs) {
    jobs_.push_back(std::make_unique<ProgramRun>(services_.files, held_signals_, ledger_, SettingsOf(services_)));
  }
  JobsMarker jobs_marker(services_.files, jobs);
  DepthChain chain(count);
  std::vector<JobOutcome> outcomes(count);
  std::mutex mutex;
  std::condition_variable changed;
  std::size_t next = 0;
  bool starting = true;  // false once a stop ends the run or an interrupt is held back

  const auto work = [&](ProgramRun& run) {
    for (;;) {
      std::size_t k = 0;
      {
        std::unique_lock lock(mutex);
        if (starting && services_.termination_signals.InterruptPending()) {
          starting = false;
          // The run's thread may be waiting for the program no job will take now.
          changed.notify_all();
        }
        if (!starting || next == count) return;
        k = next++;
        // Taken, so in work even when a stop ends the run meanwhile: every
        // program before the first stop in the run's order is done.
        if (after[k]) changed.wait(lock, [&] { return outcomes[*after[k]].done; });
      }
      JobOutcome& outcome = outcomes[k];
      DepthChain::Link link(chain, k);
      bool ends_run = false;
      if (!first_time[k]) {
        outcome.screens.ShowFileStart(programs[k].shown_name);
      } else {
        try {
          run.Process(programs[k], outcome.screens, link, &outcome.notices);
        } catch (const RunError& error) {
          outcome.failure = std::current_exception();
          outcome.left_whole = run.LeftWhole(error);
          ends_run = !services_.keep_going || !outcome.left_whole;
        } catch (...) {
          outcome.failure = std::current_exception();
          ends_run = true;
        }
        if (outcome.failure) {
          outcome.stop_context = run.stop_context();
          CloseAfterStop(run.open_sink());
        }
        outcome.marker_left = run.marker_left();
        outcome.rewritten = run.rewritten() || outcome.stop_context.stage == StopContext::Stage::Rewritten;
      }
      link.HandOn();
      {
        const std::lock_guard lock(mutex);
        outcome.done = true;
        if (ends_run) starting = false;
      }
      changed.notify_all();
    }
  };

  std::optional<std::size_t> stopped;  // the program whose stop ends the run
  bool interrupted = false;
  {
    // Held for as long as jobs work: each starts with the hold of this thread.
    const platform::DeferredTermination hold(services_.termination_signals);
    std::vector<std::jthread> threads;
    threads.reserve(jobs);
    for (unsigned job = 0; job < jobs; ++job) {
      jobs_[job]->SetJob(job + 1, &jobs_marker);
      threads.emplace_back(work, std::ref(*jobs_[job]));
    }
    for (std::size_t k = 0; k < count && !stopped; ++k) {
      {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return outcomes[k].done || (!starting && next <= k); });
        if (!outcomes[k].done) break;  // never started: an interrupt ends the run
      }
      JobOutcome& outcome = outcomes[k];
      outcome.screens.ShowOn(services_.screens);
      if (services_.notices != nullptr) {
        for (std::string& notice : outcome.notices) services_.notices->push_back(std::move(notice));
      }
      outcome.stop_context.files_before = files_done_ + k;
      outcome.stop_context.files_after = count - k - 1 + (units_after ? 1 : 0);
      if (!outcome.failure) continue;
      try {
        std::rethrow_exception(outcome.failure);
      } catch (const RunError& error) {
        if (!services_.keep_going || !outcome.left_whole) {
          stopped = k;
          continue;
        }
        PassOver(error, outcome.stop_context);
        ReportRunError(error, open_sink(), services_.report_output, services_.keyboard, false);
      } catch (...) {
        stopped = k;
      }
    }
    threads.clear();  // the jobs finish what they took
    // Before an interrupt held back takes effect, so that none is left behind.
    const bool marker_left = std::any_of(outcomes.begin(), outcomes.end(),
                                         [](const JobOutcome& outcome) { return outcome.marker_left; });
    if (jobs_marker.made() && !marker_left) {
      try {
        files::MarkJobsDone(services_.files, programs.front().found_name);
      } catch (const RunError&) {
        if (!stopped) throw;  // the report of what failed first matters more
      }
    }
    interrupted = services_.termination_signals.InterruptPending();
  }  // an interrupt held back takes effect here
  if (!stopped) {
    if (interrupted) throw RunInterrupted{};
    return;
  }
  JobOutcome& stop = outcomes[*stopped];
  for (std::size_t k = *stopped + 1; k < count; ++k) {
    if (!outcomes[k].done) continue;
    if (outcomes[k].rewritten) stop.stop_context.rewritten_after.push_back(programs[k].found_name);
    if (!outcomes[k].failure) continue;
    try {
      std::rethrow_exception(outcomes[k].failure);
    } catch (const RunError& error) {
      StopContext context = outcomes[k].stop_context;
      context.run_goes_on = false;
      context.files_before = 0;
      context.files_after = 0;
      other_stops_.push_back(ExplainStop(error, context));
    } catch (...) {
    }
  }
  stop_context_ = stop.stop_context;
  std::rethrow_exception(stop.failure);
}

}  // namespace

int RunSession(SessionServices& services) {
  const bool wait_for_key =
      services.console_check.InputIsConsole() && services.console_check.OutputIsConsole();
  SessionRun run(services);
  try {
    try {
      const int status = run.Run();
      if (!run.passed_stops()) return status;
      // Each stop was shown without the key wait: one wait for them all.
      if (wait_for_key) WaitForKeyAfterStop(services.report_output, services.keyboard);
      return kExitFailed;
    } catch (const std::bad_alloc&) {
      throw RunError(files::failure_text::kOutOfStringSpace, {FailureStep::DirectorySearch, 0});
    }
  } catch (const RunInterrupted&) {
    return kExitInterrupted;
  } catch (const RunError& error) {
    if (services.stop_explanation != nullptr) {
      *services.stop_explanation = ExplainStop(error, run.stop_context());
      // Programs that jobs at work then stopped on too, each on a line of its own.
      for (const std::string& line : run.other_stops()) *services.stop_explanation += "\n" + line;
    }
    return ReportRunError(error, run.open_sink(), services.report_output, services.keyboard,
                          wait_for_key);
  }
}

}  // namespace quorvane::session
