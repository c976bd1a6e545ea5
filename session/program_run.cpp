#include "session/program_run.h"

#include <algorithm>
#include <new>
#include <optional>
#include <string>

#include "files/backup_copy.h"
#include "files/failure_texts.h"
#include "files/rewrite_guard.h"
#include "files/run_error.h"
#include "files/work_files.h"
#include "format/habits.h"
#include "session/file_names.h"
#include "session/quoted_name.h"
#include "session/run_styles.h"

namespace quorvane::session {
namespace {

using files::FailureStep;
using files::RunError;

// The report of a backup that could not be made or put in place, as
// CopyFileKeepingDate's `result` and the host's `refusal` tell it.
[[noreturn]] void StopBackingUp(std::int16_t result, const platform::HostError& refusal) {
  throw files::RunError(files::BackupFailureText(result, refusal),
                        {files::FailureStep::BackupCopy, files::DetailOf(refusal.code)}, refusal);
}

constexpr std::size_t kCounterStep = 10;
// Lines read or compared between two looks for an interrupt held back.
constexpr std::size_t kInterruptLookStep = 4096;

}  // namespace

unsigned JobsWithinOpenFiles(unsigned jobs, std::size_t open_files_limit) {
  constexpr std::size_t kFilesOfAJob = 3;
  constexpr std::size_t kFilesOfTheRun = 16;
  if (open_files_limit == 0) return jobs;
  const std::size_t room = open_files_limit > kFilesOfTheRun ? (open_files_limit - kFilesOfTheRun) / kFilesOfAJob : 0;
  return static_cast<unsigned>(std::clamp<std::size_t>(room, 1, jobs));
}

void JobsMarker::MakeBeside(const std::string& program) {
  const std::lock_guard lock(mutex_);
  if (made_) return;
  files::MarkJobsAtWork(files_, program, jobs_);
  made_ = true;
}

ProgramRun::ProgramRun(platform::HostFileSystem& files, platform::TerminationSignals& signals, RunLedger& ledger,
                       const ProgramRunSettings& settings)
    : files_(files),
      signals_(signals),
      ledger_(ledger),
      settings_(settings),
      reader_(files, settings.text_block_size),
      comparison_(files, settings.text_block_size),
      file_sink_(files, settings.text_block_size),
      engine_(settings.dialect),
      refusals_(files),
      line_ends_(settings.line_ends) {
  reader_.SetLineEnds(line_ends_);
}

// The window names the file as a run in its directory would.
void ProgramRun::Process(const ProgramInHand& program, SessionScreens& screens, DepthCarry& carry,
                         std::vector<std::string>* notices) {
  screens_ = &screens;
  carry_ = &carry;
  notices_ = notices;
  directory_ = program.directory;
  marker_left_ = false;
  rewritten_ = false;
  const std::string& found_name = program.found_name;
  const std::string backup_name = BackupName(found_name);
  screens_->ShowFileStart(program.shown_name);
  stop_context_ = {};
  stop_context_.file = found_name;
  stop_context_.backup = backup_name;
  stop_context_.stage = StopContext::Stage::BackingUp;
  TakeStyleOf(found_name, program.settled);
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
  const platform::DeferredTermination hold(signals_);
  files::BackupCopy backup(files_, &signals_, settings_.held_copy_limit, settings_.finish_aside_from);
  MakeBackup(backup, found_name, backup_name);
  const platform::FileIdentity source = backup.source_identity();
  if (HandledInADirectoryBefore(source)) {
    // Reached again through another path (a symbolic link to a directory of
    // the run): done already, and its backup holds its original.
    if (const platform::HostError error = backup.Discard()) StopBackingUp(files::copy_result::kCopyFailed, error);
    stop_context_ = {};
    return;
  }
  screens_->ShowBackupDone();
  try {
    ReadLines(found_name, source, backup.HeldBytes());
  } catch (const RunError&) {
    // A stop while the file is read or re-indented leaves it untouched, with
    // a backup; a copy that could not be finished meanwhile is the stop.
    FinishBackup(backup);
    KeepEarlierBackup(backup);
    stop_context_.stage = StopContext::Stage::BackedUp;
    throw;
  }
  FinishBackup(backup);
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
void ProgramRun::MakeBackup(files::BackupCopy& backup, const std::string& source,
                            const std::string& destination) {
  platform::HostError refusal;
  std::int16_t result = 0;
  {
    const platform::DeferredTermination defer(signals_);
    result = backup.Make(source, destination, &refusal);
  }
  if (result == files::copy_result::kInterrupted) throw RunInterrupted{};
  if (result == files::copy_result::kSourceChanged) {
    throw RunError(files::failure_text::kFileChanged,
                   {FailureStep::FileChanged, static_cast<std::uint16_t>(FailureStep::BackupCopy)});
  }
  if (result != files::copy_result::kCopied) StopBackingUp(result, refusal);
}

// The copy of a held program is finished while its bytes are read.
void ProgramRun::FinishBackup(files::BackupCopy& backup) {
  platform::HostError refusal;
  if (backup.Finish(&refusal) != files::copy_result::kCopied) StopBackingUp(files::copy_result::kCopyFailed, refusal);
}

// A name the host leads to a file this run has rewritten already in this
// directory (two spellings of one name on a host that folds them) would be
// handled twice, and the program behind the other spelling never: the run
// stops. One rewritten in a directory before, reached again by another path
// to it, is passed over.
bool ProgramRun::HandledInADirectoryBefore(const platform::FileIdentity& source) {
  const std::optional<FilesByIdentity::Met> handled = ledger_.Rewritten(source);
  if (!handled) return false;
  if (handled->directory != directory_) return true;
  stop_context_.reason = "the host gives the file that " + QuotedName(handled->name) +
                         " was, which this run has rewritten already";
  throw RunError(files::failure_text::kBadFileName, {FailureStep::BackupCopy, 0});
}

// Renames the new copy over the backup's name, unless that name leads to the
// backup this run made for another program (two spellings of one name on a
// host that folds them): that backup would be lost.
void ProgramRun::PlaceBackup(files::BackupCopy& backup) {
  const std::optional<FilesByIdentity::Met> made = ledger_.PlaceBackup(
      [&](platform::FileIdentity& existing) { return backup.DestinationExists(&existing); },
      [&](platform::FileIdentity& placed) {
        platform::HostError refusal;
        if (backup.PutInPlace(&refusal) != files::copy_result::kCopied) {
          StopBackingUp(files::copy_result::kCopyFailed, refusal);
        }
        placed = backup.copy_identity();
        return true;
      },
      stop_context_.file);
  if (made) {
    backup.Discard();
    stop_context_.reason = "its backup " + QuotedName(stop_context_.backup) +
                           " is the one this run made of " + QuotedName(made->name);
    throw RunError(files::failure_text::kBadFileName, {FailureStep::BackupCopy, 0});
  }
}

// A new copy replaces an existing backup only when the program is rewritten,
// so a backup always holds the text from before the last rewrite: a rerun,
// or a stop before the rewrite, keeps what an earlier run saved. A program
// without a backup gets its copy as one.
void ProgramRun::KeepEarlierBackup(files::BackupCopy& backup) {
  // The copy refused a backup's name that is no writable regular file already.
  if (backup.DestinationExists(nullptr)) {
    if (const platform::HostError error = backup.Discard()) StopBackingUp(files::copy_result::kCopyFailed, error);
    return;
  }
  PlaceBackup(backup);
  stop_context_.backup_made = true;
  const std::string directory = files::DirectoryOf(stop_context_.file);
  if (const platform::HostError error = files_.FlushDirectory(directory)) {
    StopBackingUp(files::copy_result::kCopyFailed, error);
  }
}

// Lays the lines out as they would be written and compares them with the
// file, which stays closed to writing: most files differ within the first block.
bool ProgramRun::WouldChange(const std::string& name, const platform::FileIdentity& source) {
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
void ProgramRun::StopIfInterrupted(std::size_t lines) {
  if (lines % kInterruptLookStep == 0 && signals_.InterruptPending()) throw RunInterrupted{};
}

// A file a rewrite would leave as it is: nothing is written to it, so it
// keeps its time, and an existing backup keeps the original of an earlier
// run. What a rewrite checks before it cuts still holds, so the reports do
// not depend on whether the file changes: the file must be writable, and
// the backup's name a writable regular file.
void ProgramRun::KeepUnchanged(files::BackupCopy& backup, const std::string& name,
                               const platform::FileIdentity& source) {
  file_sink_.OpenForWriting(name, &source);
  file_sink_.CloseUnwritten();
  KeepEarlierBackup(backup);
  ShowUnwrittenCounts();
}

// The window counts the lines laid out as a rewrite counts those it writes,
// so the screens do not depend on whether a file changes.
void ProgramRun::ShowUnwrittenCounts() {
  for (std::size_t written = kCounterStep; written <= line_count_; written += kCounterStep) {
    screens_->ShowWriteCount(written);
  }
  screens_->ShowWriteCount(line_count_);
}

void ProgramRun::SetWrittenLineEnd() {
  const files::LineEnd end = ReformatEngine::WrittenLineEnd(line_ends_, reader_.FirstLineEnd());
  comparison_.SetWrittenLineEnd(end);
  file_sink_.SetWrittenLineEnd(end);
}

// The layout, line ends and backup of the program in hand, from its own
// style; the habits it asks for read from the program's bytes before its
// backup (a read more, only then).
void ProgramRun::TakeStyleOf(const std::string& name, const settings::SettledStyle* settled) {
  backup_ = settings_.backup;
  if (settled == nullptr) return;
  format::Style style = settled->style;
  backup_ = settings_.backup && style.backup;
  if (style.habits) {
    std::string bytes;
    platform::FileStamp stamp;
    if (const platform::HostError error = ReadFileHead(files_, name, format::kHabitLinesRead, bytes, stamp)) {
      throw RunError(files::TextForHostError(error, files::FileCall::OpenForReading),
                     {FailureStep::OpenForReading, files::DetailOf(error.code)}, error);
    }
    style = WithProgramHabits(*settled, bytes);
  }
  engine_.SetStyle(style);
  line_ends_ = LineEndsOf(style);
  reader_.SetLineEnds(line_ends_);
}

// The rules run as the lines are stored, on each line while it is still in
// the cache. A stop is noted and the reading goes on: the whole file is
// read, and counted, before the stop is reported.
void ProgramRun::ReadLines(const std::string& name, const platform::FileIdentity& source,
                           std::optional<std::string_view> held) {
  for (;;) {
    const rules::IndentState start = carry_->Start();
    rules::IndentState state = start;
    ReadOnce(name, source, held, state);
    if (carry_->Settle(start, state)) break;
  }
  screens_->ShowReadCount(line_count_);
  if (notices_ != nullptr && line_ends_ == files::LineEnds::kDos && engine_.ReadAsOneLineWithLineFeeds()) {
    notices_->push_back("quorvane: " + QuotedName(name) +
                        " has Unix line ends and was read as one line; run with --unix");
  }
  ReportPassStop();
}

void ProgramRun::ReadOnce(const std::string& name, const platform::FileIdentity& source,
                          std::optional<std::string_view> held, rules::IndentState& state) {
  line_count_ = 0;
  if (held) {
    reader_.OpenHeldBytes(*held, source);
  } else {
    reader_.OpenForReading(name, &source);
  }
  try {
    engine_.Read(reader_, static_cast<std::size_t>(source.size), state, [&](std::size_t count) {
      line_count_ = count;
      if (count % kCounterStep == 0) screens_->ShowReadCount(count);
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
}

void ProgramRun::ReportPassStop() {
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
void ProgramRun::WriteLines(const std::string& name, const std::string& backup,
                            const platform::FileIdentity& source, const platform::FileStamp& stamp) {
  const platform::DeferredTermination defer(signals_);
  MarkBegun(name, backup);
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
    const bool whole = !cut || files::RestoreFromBackup(files_, backup, name, source);
    if (replaced) stop_context_.stage = StopContext::Stage::Rewritten;
    if (cut) stop_context_.stage = whole ? StopContext::Stage::PutBack : StopContext::Stage::NotPutBack;
    marker_left_ = !whole;
    if (whole) {
      try {
        MarkDone(name);
      } catch (const RunError&) {
        // The report of what failed first matters more; the mark stays.
        marker_left_ = true;
      }
    }
    throw;
  }
  stop_context_.stage = StopContext::Stage::Rewritten;
  rewritten_ = true;
  ledger_.NoteRewritten(replace ? file_sink_.replacement_identity() : source, name, directory_);
  MarkDone(name);
  screens_->ShowWriteCount(line_count_);
}

void ProgramRun::WriteLinesOut(const std::string& name, const platform::FileIdentity& source,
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
  // Found here only where the look before the backup could not tell.
  if (replace) OpenNewFile(name, source, stamp, kOwnerNotKeptWords);
  WriteAllLines();
}

// The program's new text goes to a new file beside it; `owner_words` say
// why not where the new file cannot keep the program's owner and group.
void ProgramRun::OpenNewFile(const std::string& name, const platform::FileIdentity& source,
                             const platform::FileStamp& stamp, std::string_view owner_words) {
  try {
    file_sink_.OpenForReplacing(name, source, stamp);
  } catch (const files::OwnerNotKept&) {
    stop_context_.reason = std::string(owner_words);
    throw;
  }
}

void ProgramRun::WriteAllLines() {
  engine_.LayOut(file_sink_, [&](std::size_t written) {
    if (written % kCounterStep == 0) screens_->ShowWriteCount(written);
  });
  file_sink_.CloseFile();
}

// A program with no backup: read through, compared, and when it changes
// written as a new file beside it, which is flushed and renamed over it.
// Until the rename the program is never touched; a failure before it
// removes the new file, so the name holds the old text or the new, whole.
void ProgramRun::ProcessWithoutBackup(const std::string& name) {
  stop_context_.no_backup = true;
  if (const std::optional<Refusal> refusal = refusals_.BeforeRewrite(name)) Refuse(*refusal);
  const platform::DeferredTermination hold(signals_);
  platform::FileIdentity source;
  platform::FileStamp stamp;
  LookAtProgram(name, source, stamp);
  if (HandledInADirectoryBefore(source)) return;
  // The screens do not depend on the mode: the window goes on as after a backup.
  screens_->ShowBackupDone();
  ReadLines(name, source);
  if (!WouldChange(name, source)) {
    // As KeepUnchanged without a backup: the program must be writable all the same.
    file_sink_.OpenForWriting(name, &source);
    file_sink_.CloseUnwritten();
    ShowUnwrittenCounts();
    return;
  }
  if (const std::optional<Refusal> refusal = refusals_.BeforeReplacing(name, false)) Refuse(*refusal);
  ReplaceLines(name, source, stamp);
}

// The program's identity and stamp, as a backup's copy would take them, for
// the checks that the file read and replaced is the one looked at.
void ProgramRun::LookAtProgram(const std::string& name, platform::FileIdentity& identity,
                               platform::FileStamp& stamp) {
  platform::FileHandle handle;
  const auto stop = [](const platform::HostError& error) {
    throw RunError(files::TextForHostError(error, files::FileCall::OpenForReading),
                   {FailureStep::OpenForReading, files::DetailOf(error.code)}, error);
  };
  if (const platform::HostError error = files_.OpenForReading(name, handle)) stop(error);
  platform::HostError error;
  try {
    error = files_.GetIdentity(handle, identity);
    if (!error) error = files_.GetStamp(handle, stamp);
  } catch (...) {
    files_.Close(handle);
    throw;
  }
  const platform::HostError closed = files_.Close(handle);
  if (error) stop(error);
  if (closed) stop(closed);
}

// Interrupts wait until the new file has taken the name or is gone.
void ProgramRun::ReplaceLines(const std::string& name, const platform::FileIdentity& source,
                              const platform::FileStamp& stamp) {
  const platform::DeferredTermination defer(signals_);
  try {
    SetWrittenLineEnd();
    OpenNewFile(name, source, stamp, kOwnerNotKeptWithoutBackupWords);
    WriteAllLines();
  } catch (...) {
    file_sink_.Abandon();
    // Renamed already (its directory's flush failed): the name holds the new text.
    if (file_sink_.FormerTextCut()) stop_context_.stage = StopContext::Stage::Rewritten;
    throw;
  }
  stop_context_.stage = StopContext::Stage::Rewritten;
  rewritten_ = true;
  ledger_.NoteRewritten(file_sink_.replacement_identity(), name, directory_);
  screens_->ShowWriteCount(line_count_);
}


// Stops the program with a refusal found before it was touched.
void ProgramRun::Refuse(const Refusal& refusal) {
  stop_context_.reason = RefusalWords(refusal);
  throw refusal.error;
}

// With several jobs, each marks its program in a marker of its own, once
// the directory's marker says that there are such.
void ProgramRun::MarkBegun(const std::string& name, const std::string& backup) {
  if (jobs_marker_ != nullptr) jobs_marker_->MakeBeside(name);
  files::MarkRewriteBegun(files_, name, backup, job_);
}

void ProgramRun::MarkDone(const std::string& name) { files::MarkRewriteDone(files_, name, job_); }

// Whether the program a stop left is whole, as it was or with its whole new
// text, and the directory without a mark: the run may go on. A disk fault
// ends it all the same, as on DOS: the next program would meet it too.
bool ProgramRun::LeftWhole(const RunError& error) const {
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

}  // namespace quorvane::session
