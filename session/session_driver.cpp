#include "session/session_driver.h"

#include <new>
#include <optional>
#include <string>
#include <vector>

#include "files/backup_copy.h"
#include "files/directory_search.h"
#include "files/failure_texts.h"
#include "files/rewrite_guard.h"
#include "files/run_error.h"
#include "files/text_file.h"
#include "files/work_files.h"
#include "session/error_stop.h"
#include "session/file_names.h"
#include "session/packed_lines.h"
#include "session/reformat_rules.h"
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

constexpr std::size_t kNameField = 12;
constexpr std::size_t kCounterStep = 10;

class SessionRun {
 public:
  explicit SessionRun(SessionServices& services)
      : services_(services),
        search_(services.files),
        text_file_(services.files, services.text_block_size) {
    text_file_.SetLineEnds(services.line_ends);
    text_file_.SetDropLeadingBlanks(true);  // StripBlanks takes them off anyway
  }

  ~SessionRun();
  SessionRun(const SessionRun&) = delete;
  SessionRun& operator=(const SessionRun&) = delete;

  int Run();
  files::TextFile& text_file() { return text_file_; }
  const StopContext& stop_context() const { return stop_context_; }

 private:
  void LockDirectory();
  void CollectNames();
  void RefuseUnfinishedRewrites();
  void ProcessFile(const NameEntry& entry);
  platform::FileIdentity MakeBackup(const std::string& source, const std::string& backup);
  void ReadLines(const std::string& name, const platform::FileIdentity& source);
  void Indent(IndentPass& pass, std::string_view line);
  void ReportPassStop(const IndentPass& pass);
  void WriteLines(const std::string& name, const std::string& backup,
                  const platform::FileIdentity& source);
  void WriteLinesOut(const std::string& name, const platform::FileIdentity& source);

  SessionServices& services_;
  platform::FileHandle directory_lock_;
  bool directory_locked_ = false;
  files::DirectorySearch search_;
  files::TextFile text_file_;
  std::vector<NameEntry> name_table_;
  PackedLines lines_;  // the file in hand; emptied for each file
  std::size_t line_count_ = 0;
  IndentState indent_state_;  // lives for the whole run: CaseOpenFlag carries over
  enum class PassOutcome { Going, Stopped, OutOfSpace };
  PassOutcome pass_ = PassOutcome::Going;  // of the indentation pass over the file in hand
  std::string stop_keyword_;  // where it stopped: the keyword as the line spells it
  StopContext stop_context_;
};

SessionRun::~SessionRun() {
  if (directory_locked_) services_.files.ReleaseDirectory(directory_lock_);
}

int SessionRun::Run() {
  static constexpr char kMask[] = "*.prg";
  LockDirectory();
  const std::int16_t found = search_.FindFirst(std::string_view(kMask, sizeof kMask), 0);
  if (found == files::find_result::kNoMoreFiles || found == files::find_result::kFileNotFound) {
    services_.screens.ShowNoFiles();
    return kExitFinished;
  }
  if (found != files::find_result::kFound) {
    // A directory that cannot be listed may well hold programs.
    const platform::HostError& refusal = search_.last_error();
    throw RunError(files::TextForHostError(refusal, files::FileCall::OpenForReading),
                   {FailureStep::DirectorySearch, files::DetailOf(refusal.code)}, refusal);
  }
  // The list is complete before the first file is touched, so nothing the run
  // creates or rewrites can enter it.
  CollectNames();
  RefuseUnfinishedRewrites();
  services_.screens.ShowTitle();
  for (std::size_t k = 0; k < name_table_.size(); ++k) {
    stop_context_.files_before = k;
    stop_context_.files_after = name_table_.size() - k - 1;
    ProcessFile(name_table_[k]);
  }
  services_.screens.ShowSessionEnd();
  return kExitFinished;
}

// One run per directory: a second one would back up and rewrite the same
// files under the first one's hands.
void SessionRun::LockDirectory() {
  if (const platform::HostError error =
          services_.files.LockDirectory(".", directory_lock_, directory_locked_)) {
    throw RunError(files::TextForHostError(error, files::FileCall::OpenForWriting),
                   {FailureStep::LockDirectory, files::DetailOf(error.code)}, error);
  }
}

void SessionRun::CollectNames() {
  do {
    NameEntry entry{std::string(kNameField, ' ')};
    entry.name_length = static_cast<std::size_t>(search_.GetFoundName(entry.field));
    name_table_.push_back(std::move(entry));
  } while (search_.FindNext() == files::find_result::kFound);
}

// A file that an earlier run was cut short rewriting may be half written: a
// new backup of it would replace the only copy of its original.
void SessionRun::RefuseUnfinishedRewrites() {
  for (const NameEntry& entry : name_table_) {
    const std::string found_name = entry.FoundName();
    if (files::RewriteMarked(services_.files, found_name)) {
      stop_context_.file = found_name;
      stop_context_.backup = BackupName(found_name);
      throw RunError(files::UnfinishedRewriteText(found_name, BackupName(found_name)),
                     {FailureStep::UnfinishedRewrite, 0});
    }
  }
}

void SessionRun::ProcessFile(const NameEntry& entry) {
  const std::string found_name = entry.FoundName();
  const std::string backup_name = BackupName(found_name);
  services_.screens.ShowFileStart(PreparedName(entry.field));
  stop_context_.file = found_name;
  stop_context_.backup = backup_name;
  stop_context_.stage = StopContext::Stage::BackingUp;
  const platform::FileIdentity source = MakeBackup(found_name, backup_name);
  stop_context_.stage = StopContext::Stage::BackedUp;
  services_.screens.ShowBackupDone();
  ReadLines(found_name, source);
  WriteLines(found_name, backup_name, source);
  stop_context_ = {};
}

// A file is rewritten only once its backup exists: a failed copy stops the
// run before the file is read, and the file stays as it was.
platform::FileIdentity SessionRun::MakeBackup(const std::string& source,
                                              const std::string& backup) {
  platform::HostError refusal;
  platform::FileIdentity identity;
  std::int16_t result = 0;
  {
    // An interrupt during the copy would leave its temporary file behind.
    const platform::DeferredTermination defer(services_.termination_signals);
    result = files::CopyFileKeepingDate(services_.files, source + '\0', backup + '\0', &refusal,
                                        &identity);
  }
  if (result == files::copy_result::kSourceChanged) {
    throw RunError(files::failure_text::kFileChanged,
                   {FailureStep::FileChanged, static_cast<std::uint16_t>(FailureStep::BackupCopy)});
  }
  if (result != files::copy_result::kCopied) {
    throw RunError(files::BackupFailureText(result, refusal),
                   {FailureStep::BackupCopy, files::DetailOf(refusal.code)}, refusal);
  }
  return identity;
}

// The indentation pass runs as the lines are stored, on each line while it
// is still in the cache. A stop of the pass is noted and the reading goes on:
// the whole file is read, and counted, before the stop is reported.
void SessionRun::ReadLines(const std::string& name, const platform::FileIdentity& source) {
  line_count_ = 0;
  lines_.Clear();
  IndentPass pass(indent_state_);
  pass_ = PassOutcome::Going;
  text_file_.OpenForReading(name, &source);
  try {
    lines_.Reserve(static_cast<std::size_t>(source.size));
    for (;;) {
      // Most lines are taken straight from the read buffer; the rest, and
      // the end of the file, go the long way.
      std::string_view line;
      if (text_file_.TakeLineInBuffer(line)) {
        line = lines_.Add(line);
      } else {
        if (text_file_.AtEndOfFile()) break;
        text_file_.ReadLineOnto(lines_.BeginLine());
        line = lines_.EndLine();
      }
      if (pass_ == PassOutcome::Going) Indent(pass, line);
      ++line_count_;
      if (line_count_ % kCounterStep == 0) services_.screens.ShowReadCount(line_count_);
    }
  } catch (const std::bad_alloc&) {
    throw RunError(files::failure_text::kOutOfStringSpace,
                   {FailureStep::StoreLine, files::DetailOf(line_count_ + 1)});
  }
  text_file_.CloseFile();
  services_.screens.ShowReadCount(line_count_);
  pass.Finish();
  ReportPassStop(pass);
}

// The "@" rule was noted as the line was stored; this notes its blanks. Both
// are applied as the lines are written out.
void SessionRun::Indent(IndentPass& pass, std::string_view line) {
  const std::size_t indent = pass.Next(line);
  if (indent == IndentPass::kStopped) {
    pass_ = PassOutcome::Stopped;
    stop_keyword_ = std::string(line.substr(0, pass.stop()->keyword.size()));
    return;
  }
  try {
    lines_.SetIndent(line_count_, indent);
  } catch (const std::bad_alloc&) {
    pass_ = PassOutcome::OutOfSpace;
  }
}

void SessionRun::ReportPassStop(const IndentPass& pass) {
  if (pass_ == PassOutcome::OutOfSpace) {
    throw RunError(files::failure_text::kOutOfStringSpace, {FailureStep::Reformat, 0});
  }
  if (pass_ == PassOutcome::Stopped) {
    const IndentStop& stop = *pass.stop();
    stop_context_.line_number = stop.line_number;
    stop_context_.keyword = stop_keyword_;
    throw RunError(files::failure_text::kIllegalFunctionCall,
                   {FailureStep::Reformat, files::DetailOf(stop.line_number)});
  }
}

// The rewrite is marked on the disk before the file's text is cut, so a run
// killed half way is never followed by a backup of the half-written file.
// A rewrite that fails puts the original back from the backup before the
// report, and only then drops the mark; a file that cannot be put back keeps
// it. Interrupts wait until the file is whole again, either way.
void SessionRun::WriteLines(const std::string& name, const std::string& backup,
                            const platform::FileIdentity& source) {
  const platform::DeferredTermination defer(services_.termination_signals);
  files::MarkRewriteBegun(services_.files, name, backup);
  try {
    WriteLinesOut(name, source);
  } catch (...) {
    text_file_.Abandon();
    const bool cut = text_file_.FormerTextCut();
    const bool whole = !cut || files::RestoreFromBackup(services_.files, backup, name, source);
    if (cut) stop_context_.stage = whole ? StopContext::Stage::PutBack : StopContext::Stage::NotPutBack;
    if (whole) {
      try {
        files::MarkRewriteDone(services_.files, name);
      } catch (const RunError&) {
        // The report of what failed first matters more; the mark stays.
      }
    }
    throw;
  }
  stop_context_.stage = StopContext::Stage::Rewritten;
  files::MarkRewriteDone(services_.files, name);
  services_.screens.ShowWriteCount(line_count_);
}

void SessionRun::WriteLinesOut(const std::string& name, const platform::FileIdentity& source) {
  // With Unix line ends read, each file keeps its own; otherwise every line ends in CR LF.
  text_file_.SetWrittenLineEnd(services_.line_ends == files::LineEnds::kUnix ? text_file_.FirstLineEnd()
                                                                            : files::LineEnd::kCrLf);
  text_file_.OpenForWriting(name, &source);
  std::size_t written = 0;
  lines_.ForEach([&](std::string_view line, std::size_t blanks, bool blank_after_at) {
    text_file_.WriteStoredLine(blanks, line, blank_after_at);
    if (++written % kCounterStep == 0) services_.screens.ShowWriteCount(written);
  });
  text_file_.CloseFile();
}

}  // namespace

int RunSession(SessionServices& services) {
  const bool wait_for_key =
      services.console_check.InputIsConsole() && services.console_check.OutputIsConsole();
  SessionRun run(services);
  try {
    try {
      return run.Run();
    } catch (const std::bad_alloc&) {
      throw RunError(files::failure_text::kOutOfStringSpace, {FailureStep::DirectorySearch, 0});
    }
  } catch (const RunError& error) {
    if (services.stop_explanation != nullptr) {
      *services.stop_explanation = ExplainStop(error, run.stop_context());
    }
    return ReportRunError(error, run.text_file(), services.report_output, services.keyboard,
                          wait_for_key);
  }
}

}  // namespace quorvane::session
