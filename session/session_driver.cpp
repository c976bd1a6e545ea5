#include "session/session_driver.h"
#include "session/run_styles.h"

#include <new>
#include <optional>
#include <string>
#include <vector>

#include "files/backup_copy.h"
#include "files/directory_search.h"
#include "files/line_reader.h"
#include "files/failure_texts.h"
#include "files/replacement_file.h"
#include "files/rewrite_guard.h"
#include "files/run_error.h"
#include "files/compare_line_sink.h"
#include "files/file_line_sink.h"
#include "files/work_files.h"
#include "format/habits.h"
#include "session/entries_met.h"
#include "session/error_stop.h"
#include "session/file_names.h"
#include "session/files_by_identity.h"
#include "platform/path_names.h"
#include "session/quoted_name.h"
#include "rules/dbase_rules.h"
#include "session/reformat_engine.h"
#include "session/rewrite_refusals.h"
#include "session/stop_explanation.h"

namespace quorvane::session {
namespace {

// An interrupt held back while a file was copied, read or compared, before
// anything of it was cut: the copy is thrown away. On the real hosts the
// signal ends the process as soon as it is let through; this ends the run
// where it does not.
struct RunInterrupted {};

// The report of a backup that could not be made or put in place, as
// CopyFileKeepingDate's `result` and the host's `refusal` tell it.
[[noreturn]] void StopBackingUp(std::int16_t result, const platform::HostError& refusal) {
  throw files::RunError(files::BackupFailureText(result, refusal),
                        {files::FailureStep::BackupCopy, files::DetailOf(refusal.code)}, refusal);
}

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

constexpr std::size_t kCounterStep = 10;
// Lines read or compared between two looks for an interrupt held back.
constexpr std::size_t kInterruptLookStep = 4096;

class SessionRun {
 public:
  explicit SessionRun(SessionServices& services)
      : services_(services),
        search_(services.files),
        reader_(services.files, services.text_block_size),
        comparison_(services.files, services.text_block_size),
        file_sink_(services.files, services.text_block_size),
        engine_(services.dialect),
        entries_met_(services.files),
        refusals_(services.files) {
    reader_.SetLineEnds(line_ends_);
  }

  ~SessionRun();
  SessionRun(const SessionRun&) = delete;
  SessionRun& operator=(const SessionRun&) = delete;

  int Run();
  bool passed_stops() const { return stops_passed_ > 0; }
  // The sink still open when the run stops, for the report to close.
  files::LineSink& open_sink() {
    if (comparison_.IsOpen()) return comparison_;
    return file_sink_;
  }
  const StopContext& stop_context() const { return stop_context_; }

 private:
  bool RunDirectory(const RunUnit& unit, bool units_after);
  bool FindNames(const RunUnit& unit);
  void EnterDirectory(const RunUnit& unit);
  void LockDirectory(const std::string& directory_part);
  void CollectNames();
  void RefuseUnfinishedRewrites();
  void ProcessFile(const NameEntry& entry, std::size_t directory_length);
  // ProcessFile, or under keep_going the stop of a program left whole noted
  // and reported, and the run goes on.
  void ProcessOrPassOver(const NameEntry& entry, std::size_t directory_length);
  bool LeftWhole(const RunError& error) const;
  void ProcessWithoutBackup(const std::string& name);
  void LookAtProgram(const std::string& name, platform::FileIdentity& identity, platform::FileStamp& stamp);
  void ReplaceLines(const std::string& name, const platform::FileIdentity& source,
                    const platform::FileStamp& stamp);
  [[noreturn]] void Refuse(const Refusal& refusal);
  void MakeBackup(files::BackupCopy& backup, const std::string& source, const std::string& destination);
  bool HandledInADirectoryBefore(const platform::FileIdentity& source);
  void PlaceBackup(files::BackupCopy& backup);
  bool WouldChange(const std::string& name, const platform::FileIdentity& source);
  void StopIfInterrupted(std::size_t lines);
  void KeepUnchanged(files::BackupCopy& backup, const std::string& name,
                     const platform::FileIdentity& source);
  void KeepEarlierBackup(files::BackupCopy& backup);
  void SetWrittenLineEnd();
  // `held`: the program's bytes as its backup copy read them, read from there.
  void ReadLines(const std::string& name, const platform::FileIdentity& source,
                 std::optional<std::string_view> held = std::nullopt);
  void TakeStyleOf(const std::string& name);
  void ReportPassStop();
  void WriteLines(const std::string& name, const std::string& backup,
                  const platform::FileIdentity& source, const platform::FileStamp& stamp);
  // Writes the program in place, or as a new file (`replace`, set too when
  // the program has gained a name since its backup).
  void WriteLinesOut(const std::string& name, const platform::FileIdentity& source,
                     const platform::FileStamp& stamp, bool& replace);

  SessionServices& services_;
  platform::FileHandle directory_lock_;
  bool directory_locked_ = false;
  files::DirectorySearch search_;
  files::LineReader reader_;
  files::CompareLineSink comparison_;  // whether a rewrite would change the file
  files::FileLineSink file_sink_;      // the rewrite
  std::vector<NameEntry> name_table_;  // of the directory in hand
  bool title_shown_ = false;
  std::size_t files_done_ = 0;  // in the directories before
  ReformatEngine engine_;  // the lines of the file in hand
  files::LineEnds line_ends_ = services_.line_ends;  // the file in hand's
  std::size_t line_count_ = 0;
  rules::IndentState indent_state_;  // lives for a directory: CaseOpenFlag carries over
  StopContext stop_context_;
  FilesByIdentity handled_;       // the files this run has rewritten, as they are now
  std::size_t directories_done_ = 0;
  FilesByIdentity backups_made_;  // the backups this run put in place, under their programs' names
  EntriesMet entries_met_;        // as --check passes over an entry reached again
  RefusalFinder refusals_;        // what the run refuses before it touches a program, as --check finds it
  bool backup_ = true;            // the file in hand gets a backup
  bool marker_left_ = false;      // a failed rewrite could not drop its mark
  std::size_t stops_passed_ = 0;  // under keep_going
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
  RefuseUnfinishedRewrites();
  if (const platform::HostError error = entries_met_.EnterDirectory(unit.directory_part)) {
    stop_context_.reason = UnlistedDirectoryWords(unit.directory_part, error);
    throw RunError(files::TextForHostError(error, files::FileCall::OpenForReading),
                   {FailureStep::DirectorySearch, files::DetailOf(error.code)}, error);
  }
  if (!title_shown_) services_.screens.ShowTitle();
  title_shown_ = true;
  for (std::size_t k = 0; k < name_table_.size(); ++k) {
    stop_context_.files_before = files_done_ + k;
    stop_context_.files_after = name_table_.size() - k - 1 + (units_after ? 1 : 0);
    ProcessOrPassOver(name_table_[k], unit.directory_part.size());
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
void SessionRun::RefuseUnfinishedRewrites() {
  std::vector<std::string> names;
  for (const NameEntry& entry : name_table_) names.push_back(entry.FoundName());
  const std::optional<files::UnfinishedRewrite> found = files::FindUnfinishedRewrite(services_.files, names);
  if (!found) return;
  const UnfinishedRewriteStop stop = StopOfUnfinishedRewrite(*found);
  stop_context_.marker = found->marker;
  stop_context_.file = stop.program;
  stop_context_.backup = stop.backup;
  Refuse(stop.refusal);
}

// Stops the run with a refusal found before the program was touched.
void SessionRun::Refuse(const Refusal& refusal) {
  stop_context_.reason = RefusalWords(refusal);
  throw refusal.error;
}

// The window names the file as a run in its directory would.
void SessionRun::ProcessFile(const NameEntry& entry, std::size_t directory_length) {
  const std::string found_name = entry.FoundName();
  const std::string backup_name = BackupName(found_name);
  services_.screens.ShowFileStart(PreparedName(std::string_view(entry.field).substr(directory_length)));
  stop_context_.file = found_name;
  stop_context_.backup = backup_name;
  stop_context_.stage = StopContext::Stage::BackingUp;
  // Reached again through another path to its directory: done already, and
  // its backup holds its original.
  if (!entries_met_.FirstTime(found_name)) {
    stop_context_ = {};
    return;
  }
  TakeStyleOf(found_name);
  if (!backup_) {
    ProcessWithoutBackup(found_name);
    stop_context_ = {};
    return;
  }
  if (const std::optional<Refusal> refusal = refusals_.BeforeBackup(found_name)) Refuse(*refusal);
  // From the copy until the copy is in place or thrown away, interrupts are
  // held back and looked for between steps: one that ended the process
  // while the file is read would leave the copy behind under its temporary
  // name. Declared before the copy, so the copy is thrown away first.
  const platform::DeferredTermination hold(services_.termination_signals);
  files::BackupCopy backup(services_.files, &services_.termination_signals, services_.held_copy_limit);
  MakeBackup(backup, found_name, backup_name);
  const platform::FileIdentity source = backup.source_identity();
  if (HandledInADirectoryBefore(source)) {
    // Reached again through another path (a symbolic link to a directory of
    // the run): done already, and its backup holds its original.
    if (const platform::HostError error = backup.Discard()) StopBackingUp(files::copy_result::kCopyFailed, error);
    stop_context_ = {};
    return;
  }
  services_.screens.ShowBackupDone();
  try {
    ReadLines(found_name, source, backup.HeldBytes());
  } catch (const RunError&) {
    // A stop while the file is read or re-indented leaves it untouched, with
    // a backup.
    KeepEarlierBackup(backup);
    stop_context_.stage = StopContext::Stage::BackedUp;
    throw;
  }
  if (!WouldChange(found_name, source)) {
    KeepUnchanged(backup, found_name, source);
  } else {
    if (backup.source_stamp().links > 1) {
      if (const std::optional<Refusal> refusal = refusals_.BeforeReplacing(found_name)) Refuse(*refusal);
    }
    PlaceBackup(backup);
    stop_context_.stage = StopContext::Stage::BackedUp;
    stop_context_.backup_made = true;
    WriteLines(found_name, backup_name, source, backup.source_stamp());
  }
  stop_context_ = {};
}

// A file is rewritten only once its backup exists: a failed copy stops the
// run before the file is read, and the file stays as it was. An interrupt
// during the copy throws the copy away and takes effect at once.
void SessionRun::MakeBackup(files::BackupCopy& backup, const std::string& source,
                            const std::string& destination) {
  platform::HostError refusal;
  std::int16_t result = 0;
  {
    const platform::DeferredTermination defer(services_.termination_signals);
    result = backup.Make(source, destination, &refusal);
  }
  if (result == files::copy_result::kInterrupted) throw RunInterrupted{};
  if (result == files::copy_result::kSourceChanged) {
    throw RunError(files::failure_text::kFileChanged,
                   {FailureStep::FileChanged, static_cast<std::uint16_t>(FailureStep::BackupCopy)});
  }
  if (result != files::copy_result::kCopied) StopBackingUp(result, refusal);
}

// A name the host leads to a file this run has rewritten already in this
// directory (two spellings of one name on a host that folds them) would be
// handled twice, and the program behind the other spelling never: the run
// stops. One rewritten in a directory before, reached again by another path
// to it, is passed over.
bool SessionRun::HandledInADirectoryBefore(const platform::FileIdentity& source) {
  const FilesByIdentity::Met* handled = handled_.Find(source);
  if (handled == nullptr) return false;
  if (handled->directory != directories_done_) return true;
  stop_context_.reason = "the host gives the file that " + QuotedName(handled->name) +
                         " was, which this run has rewritten already";
  throw RunError(files::failure_text::kBadFileName, {FailureStep::BackupCopy, 0});
}

// Renames the new copy over the backup's name, unless that name leads to the
// backup this run made for another program (two spellings of one name on a
// host that folds them): that backup would be lost.
void SessionRun::PlaceBackup(files::BackupCopy& backup) {
  platform::FileIdentity existing;
  if (!backups_made_.empty() && backup.DestinationExists(&existing)) {
    if (const FilesByIdentity::Met* made = backups_made_.Find(existing)) {
      backup.Discard();
      stop_context_.reason = "its backup " + QuotedName(stop_context_.backup) +
                             " is the one this run made of " + QuotedName(made->name);
      throw RunError(files::failure_text::kBadFileName, {FailureStep::BackupCopy, 0});
    }
  }
  platform::HostError refusal;
  if (backup.PutInPlace(&refusal) != files::copy_result::kCopied) {
    StopBackingUp(files::copy_result::kCopyFailed, refusal);
  }
  backups_made_.Note(backup.copy_identity(), stop_context_.file);
}

// A new copy replaces an existing backup only when the program is rewritten,
// so a backup always holds the text from before the last rewrite: a rerun,
// or a stop before the rewrite, keeps what an earlier run saved. A program
// without a backup gets its copy as one.
void SessionRun::KeepEarlierBackup(files::BackupCopy& backup) {
  // The copy refused a backup's name that is no writable regular file already.
  if (backup.DestinationExists(nullptr)) {
    if (const platform::HostError error = backup.Discard()) StopBackingUp(files::copy_result::kCopyFailed, error);
    return;
  }
  PlaceBackup(backup);
  stop_context_.backup_made = true;
  const std::string directory = files::DirectoryOf(stop_context_.file);
  if (const platform::HostError error = services_.files.FlushDirectory(directory)) {
    StopBackingUp(files::copy_result::kCopyFailed, error);
  }
}

// Lays the lines out as they would be written and compares them with the
// file, which stays closed to writing: most files differ within the first block.
bool SessionRun::WouldChange(const std::string& name, const platform::FileIdentity& source) {
  SetWrittenLineEnd();
  comparison_.OpenForComparing(name, source, reader_.WholeFileHeld(source));
  try {
    engine_.LayOutWhileSame(comparison_, [&](std::size_t count) { StopIfInterrupted(count); });
  } catch (const RunInterrupted&) {
    comparison_.Abandon();
    throw;
  }
  comparison_.CloseFile();
  return comparison_.Differs();
}

// Ends the run where an interrupt is held back, every kInterruptLookStep lines.
void SessionRun::StopIfInterrupted(std::size_t lines) {
  if (lines % kInterruptLookStep == 0 && services_.termination_signals.InterruptPending()) throw RunInterrupted{};
}

// A file a rewrite would leave as it is: nothing is written to it, so it
// keeps its time, and an existing backup keeps the original of an earlier
// run. What a rewrite checks before it cuts still holds, so the reports do
// not depend on whether the file changes: the file must be writable, and
// the backup's name a writable regular file.
void SessionRun::KeepUnchanged(files::BackupCopy& backup, const std::string& name,
                               const platform::FileIdentity& source) {
  file_sink_.OpenForWriting(name, &source);
  file_sink_.CloseUnwritten();
  KeepEarlierBackup(backup);
  // The window counts the lines laid out as a rewrite counts those it writes,
  // so the screens do not depend on whether a file changes.
  for (std::size_t written = kCounterStep; written <= line_count_; written += kCounterStep) {
    services_.screens.ShowWriteCount(written);
  }
  services_.screens.ShowWriteCount(line_count_);
}

void SessionRun::SetWrittenLineEnd() {
  const files::LineEnd end = ReformatEngine::WrittenLineEnd(line_ends_, reader_.FirstLineEnd());
  comparison_.SetWrittenLineEnd(end);
  file_sink_.SetWrittenLineEnd(end);
}

// The layout, line ends and backup of the program in hand, from its own
// style; the habits it asks for read from the program's bytes before its
// backup (a read more, only then).
void SessionRun::TakeStyleOf(const std::string& name) {
  backup_ = services_.backup;
  if (services_.styles == nullptr) return;
  settings::SettledStyle settled = services_.styles->For(name);
  format::Style style = settled.style;
  backup_ = services_.backup && style.backup;
  if (style.habits) {
    std::string bytes;
    platform::FileStamp stamp;
    if (const platform::HostError error = ReadFileHead(services_.files, name, format::kHabitLinesRead, bytes, stamp)) {
      throw RunError(files::TextForHostError(error, files::FileCall::OpenForReading),
                     {FailureStep::OpenForReading, files::DetailOf(error.code)}, error);
    }
    style = WithProgramHabits(std::move(settled), bytes);
  }
  engine_.SetStyle(style);
  line_ends_ = LineEndsOf(style);
  reader_.SetLineEnds(line_ends_);
}

// The rules run as the lines are stored, on each line while it is still in
// the cache. A stop is noted and the reading goes on: the whole file is
// read, and counted, before the stop is reported.
void SessionRun::ReadLines(const std::string& name, const platform::FileIdentity& source,
                           std::optional<std::string_view> held) {
  line_count_ = 0;
  if (held) {
    reader_.OpenHeldBytes(*held, source);
  } else {
    reader_.OpenForReading(name, &source);
  }
  try {
    engine_.Read(reader_, static_cast<std::size_t>(source.size), indent_state_, [&](std::size_t count) {
      line_count_ = count;
      if (count % kCounterStep == 0) services_.screens.ShowReadCount(count);
      StopIfInterrupted(count);
    });
  } catch (const std::bad_alloc&) {
    reader_.Abandon();
    throw RunError(files::failure_text::kOutOfStringSpace,
                   {FailureStep::StoreLine, files::DetailOf(line_count_ + 1)});
  } catch (...) {
    reader_.Abandon();
    throw;
  }
  reader_.CloseFile();
  services_.screens.ShowReadCount(line_count_);
  if (services_.notices != nullptr && line_ends_ == files::LineEnds::kDos &&
      engine_.ReadAsOneLineWithLineFeeds()) {
    services_.notices->push_back("quorvane: " + QuotedName(name) +
                                 " has Unix line ends and was read as one line; run with --unix");
  }
  ReportPassStop();
}

void SessionRun::ReportPassStop() {
  if (engine_.out_of_space()) {
    throw RunError(files::failure_text::kOutOfStringSpace, {FailureStep::Reformat, 0});
  }
  if (const std::optional<EngineStop>& stop = engine_.stop()) {
    stop_context_.line_number = stop->line_number;
    stop_context_.keyword = stop->keyword;
    stop_context_.explanation = stop->explanation;
    throw RunError(files::failure_text::kIllegalFunctionCall,
                   {FailureStep::Reformat, files::DetailOf(stop->line_number)});
  }
}

// The rewrite is marked on the disk before the file's text is cut, so a run
// killed half way is never followed by a backup of the half-written file.
// A rewrite that fails puts the original back from the backup before the
// report, and only then drops the mark; a file that cannot be put back keeps
// it. Interrupts wait until the file is whole again, either way.
void SessionRun::WriteLines(const std::string& name, const std::string& backup,
                            const platform::FileIdentity& source, const platform::FileStamp& stamp) {
  const platform::DeferredTermination defer(services_.termination_signals);
  files::MarkRewriteBegun(services_.files, name, backup);
  // A program with other names is written as a new file, so they keep their
  // text; WriteLinesOut looks at the names again as it opens the program.
  bool replace = stamp.links > 1;
  try {
    WriteLinesOut(name, source, stamp, replace);
  } catch (...) {
    file_sink_.Abandon();
    // A new file that has taken the program's name holds its whole new text.
    const bool replaced = replace && file_sink_.FormerTextCut();
    const bool cut = file_sink_.FormerTextCut() && !replace;
    const bool whole = !cut || files::RestoreFromBackup(services_.files, backup, name, source);
    if (replaced) stop_context_.stage = StopContext::Stage::Rewritten;
    if (cut) stop_context_.stage = whole ? StopContext::Stage::PutBack : StopContext::Stage::NotPutBack;
    marker_left_ = !whole;
    if (whole) {
      try {
        files::MarkRewriteDone(services_.files, name);
      } catch (const RunError&) {
        // The report of what failed first matters more; the mark stays.
        marker_left_ = true;
      }
    }
    throw;
  }
  stop_context_.stage = StopContext::Stage::Rewritten;
  handled_.Note(replace ? file_sink_.replacement_identity() : source, name, directories_done_);
  files::MarkRewriteDone(services_.files, name);
  services_.screens.ShowWriteCount(line_count_);
}

void SessionRun::WriteLinesOut(const std::string& name, const platform::FileIdentity& source,
                               const platform::FileStamp& stamp, bool& replace) {
  SetWrittenLineEnd();
  if (!replace) {
    file_sink_.OpenForWriting(name, &source);
    // A name made since the backup: the rewrite in place would change it too.
    if (file_sink_.LinksAtOpen() > 1) {
      file_sink_.CloseUnwritten();
      replace = true;
    }
  }
  if (replace) {
    try {
      file_sink_.OpenForReplacing(name, source, stamp);
    } catch (const files::OwnerNotKept&) {
      // Found here only where the look before the backup could not tell.
      stop_context_.reason = std::string(kOwnerNotKeptWords);
      throw;
    }
  }
  engine_.LayOut(file_sink_, [&](std::size_t written) {
    if (written % kCounterStep == 0) services_.screens.ShowWriteCount(written);
  });
  file_sink_.CloseFile();
}

// A program with no backup: read through, compared, and when it changes
// written as a new file beside it, which is flushed and renamed over it.
// Until the rename the program is never touched; a failure before it
// removes the new file, so the name holds the old text or the new, whole.
void SessionRun::ProcessWithoutBackup(const std::string& name) {
  stop_context_.no_backup = true;
  if (const std::optional<Refusal> refusal = refusals_.BeforeRewrite(name)) Refuse(*refusal);
  const platform::DeferredTermination hold(services_.termination_signals);
  platform::FileIdentity source;
  platform::FileStamp stamp;
  LookAtProgram(name, source, stamp);
  if (HandledInADirectoryBefore(source)) return;
  // The screens do not depend on the mode: the window goes on as after a backup.
  services_.screens.ShowBackupDone();
  ReadLines(name, source);
  if (!WouldChange(name, source)) {
    // As KeepUnchanged without a backup: the program must be writable all the same.
    file_sink_.OpenForWriting(name, &source);
    file_sink_.CloseUnwritten();
    for (std::size_t written = kCounterStep; written <= line_count_; written += kCounterStep) {
      services_.screens.ShowWriteCount(written);
    }
    services_.screens.ShowWriteCount(line_count_);
    return;
  }
  if (const std::optional<Refusal> refusal = refusals_.BeforeReplacing(name, false)) Refuse(*refusal);
  ReplaceLines(name, source, stamp);
}

// The program's identity and stamp, as a backup's copy would take them, for
// the checks that the file read and replaced is the one looked at.
void SessionRun::LookAtProgram(const std::string& name, platform::FileIdentity& identity,
                               platform::FileStamp& stamp) {
  platform::FileHandle handle;
  const auto stop = [](const platform::HostError& error) {
    throw RunError(files::TextForHostError(error, files::FileCall::OpenForReading),
                   {FailureStep::OpenForReading, files::DetailOf(error.code)}, error);
  };
  if (const platform::HostError error = services_.files.OpenForReading(name, handle)) stop(error);
  platform::HostError error;
  try {
    error = services_.files.GetIdentity(handle, identity);
    if (!error) error = services_.files.GetStamp(handle, stamp);
  } catch (...) {
    services_.files.Close(handle);
    throw;
  }
  const platform::HostError closed = services_.files.Close(handle);
  if (error) stop(error);
  if (closed) stop(closed);
}

// Interrupts wait until the new file has taken the name or is gone.
void SessionRun::ReplaceLines(const std::string& name, const platform::FileIdentity& source,
                              const platform::FileStamp& stamp) {
  const platform::DeferredTermination defer(services_.termination_signals);
  try {
    SetWrittenLineEnd();
    try {
      file_sink_.OpenForReplacing(name, source, stamp);
    } catch (const files::OwnerNotKept&) {
      stop_context_.reason = std::string(kOwnerNotKeptWithoutBackupWords);
      throw;
    }
    engine_.LayOut(file_sink_, [&](std::size_t written) {
      if (written % kCounterStep == 0) services_.screens.ShowWriteCount(written);
    });
    file_sink_.CloseFile();
  } catch (...) {
    file_sink_.Abandon();
    // Renamed already (its directory's flush failed): the name holds the new text.
    if (file_sink_.FormerTextCut()) stop_context_.stage = StopContext::Stage::Rewritten;
    throw;
  }
  stop_context_.stage = StopContext::Stage::Rewritten;
  handled_.Note(file_sink_.replacement_identity(), name, directories_done_);
  services_.screens.ShowWriteCount(line_count_);
}

void SessionRun::ProcessOrPassOver(const NameEntry& entry, std::size_t directory_length) {
  if (!services_.keep_going) return ProcessFile(entry, directory_length);
  try {
    ProcessFile(entry, directory_length);
  } catch (const RunError& error) {
    if (!LeftWhole(error)) throw;
    StopContext context = stop_context_;
    context.run_goes_on = true;
    const std::string line = ExplainStop(error, context);
    ++stops_passed_;
    if (services_.passed_stops != nullptr) services_.passed_stops->push_back(line);
    if (services_.stop_lines != nullptr) services_.stop_lines->WriteLine(line);
    ReportRunError(error, open_sink(), services_.report_output, services_.keyboard, false);
    stop_context_ = {};
  }
}

// Whether the program a stop left is whole, as it was or with its whole new
// text, and the directory without a mark: the run may go on. A disk fault
// ends it all the same, as on DOS: the next program would meet it too.
bool SessionRun::LeftWhole(const RunError& error) const {
  if (marker_left_) return false;
  if (error.cause().kind == platform::HostErrorKind::IoFault) return false;
  switch (error.location().step) {
    case FailureStep::LockDirectory:
    case FailureStep::UnfinishedRewrite:
    case FailureStep::MarkRewrite:
    case FailureStep::DirectorySearch:
      return false;
    default:
      break;
  }
  return stop_context_.stage != StopContext::Stage::NotPutBack;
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
    }
    return ReportRunError(error, run.open_sink(), services.report_output, services.keyboard,
                          wait_for_key);
  }
}

}  // namespace quorvane::session
