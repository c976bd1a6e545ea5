#include "session/session_driver.h"

#include <new>
#include <string>
#include <vector>

#include "files/backup_copy.h"
#include "files/directory_search.h"
#include "files/failure_texts.h"
#include "files/run_error.h"
#include "files/text_file.h"
#include "session/error_stop.h"
#include "session/file_names.h"
#include "session/reformat_rules.h"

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
      : services_(services), search_(services.files), text_file_(services.files) {}

  int Run();
  files::TextFile& text_file() { return text_file_; }

 private:
  void CollectNames();
  void ProcessFile(const NameEntry& entry);
  void MakeBackup(const std::string& source, const std::string& backup);
  void ReadLines(const std::string& name);
  void Reformat();
  void WriteLines(const std::string& name);

  SessionServices& services_;
  files::DirectorySearch search_;
  files::TextFile text_file_;
  std::vector<NameEntry> name_table_;
  LineTable line_table_;  // grows to the longest file of the run; slots are reused
  std::size_t line_count_ = 0;
  IndentState indent_state_;  // lives for the whole run: CaseOpenFlag carries over
};

int SessionRun::Run() {
  static constexpr char kMask[] = "*.prg";
  if (search_.FindFirst(std::string_view(kMask, sizeof kMask), 0) != files::find_result::kFound) {
    services_.screens.ShowNoFiles();
    return kExitFinished;
  }
  // The list is complete before the first file is touched, so nothing the run
  // creates or rewrites can enter it.
  CollectNames();
  services_.screens.ShowTitle();
  for (const NameEntry& entry : name_table_) ProcessFile(entry);
  services_.screens.ShowSessionEnd();
  return kExitFinished;
}

void SessionRun::CollectNames() {
  do {
    NameEntry entry{std::string(kNameField, ' ')};
    entry.name_length = static_cast<std::size_t>(search_.GetFoundName(entry.field));
    name_table_.push_back(std::move(entry));
  } while (search_.FindNext() == files::find_result::kFound);
}

void SessionRun::ProcessFile(const NameEntry& entry) {
  const std::string found_name = entry.FoundName();
  services_.screens.ShowFileStart(PreparedName(entry.field));
  MakeBackup(found_name, BackupName(found_name));
  services_.screens.ShowBackupDone();
  ReadLines(found_name);
  Reformat();
  WriteLines(found_name);
}

// A file is rewritten only once its backup exists: a failed copy stops the
// run before the file is read, and the file stays as it was.
void SessionRun::MakeBackup(const std::string& source, const std::string& backup) {
  platform::HostError refusal;
  const std::int16_t result = files::CopyFileKeepingDate(
      services_.files, source + '\0', backup + '\0', &refusal);
  if (result != files::copy_result::kCopied) {
    throw RunError(files::BackupFailureText(result, refusal),
                   {FailureStep::BackupCopy, files::DetailOf(refusal.code)});
  }
}

void SessionRun::ReadLines(const std::string& name) {
  line_count_ = 0;
  text_file_.OpenForReading(name);
  try {
    while (!text_file_.AtEndOfFile()) {
      if (line_count_ == line_table_.size()) line_table_.emplace_back();
      std::string& line = line_table_[line_count_];
      text_file_.ReadLine(line);
      line.resize(StripBlanks(line, StripLeading));
      ++line_count_;
      if (line_count_ % kCounterStep == 0) services_.screens.ShowReadCount(line_count_);
    }
  } catch (const std::bad_alloc&) {
    throw RunError(files::failure_text::kOutOfStringSpace,
                   {FailureStep::StoreLine, files::DetailOf(line_count_ + 1)});
  }
  text_file_.CloseFile();
  services_.screens.ShowReadCount(line_count_);
}

void SessionRun::Reformat() {
  try {
    const auto lines = std::span<std::string>(line_table_).first(line_count_);
    ApplyAtSignRule(lines);
    IndentLines(lines, indent_state_);
  } catch (const std::bad_alloc&) {
    throw RunError(files::failure_text::kOutOfStringSpace, {FailureStep::Reformat, 0});
  }
}

void SessionRun::WriteLines(const std::string& name) {
  // An interrupt takes effect once the file is closed, never half way.
  platform::DeferredTermination defer(services_.termination_signals);
  text_file_.OpenForWriting(name);
  for (std::size_t i = 1; i <= line_count_; ++i) {
    text_file_.WriteLine(line_table_[i - 1]);
    if (i % kCounterStep == 0) services_.screens.ShowWriteCount(i);
  }
  text_file_.CloseFile();
  services_.screens.ShowWriteCount(line_count_);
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
    return ReportRunError(error, run.text_file(), services.report_output, services.keyboard,
                          wait_for_key);
  }
}

}  // namespace quorvane::session
