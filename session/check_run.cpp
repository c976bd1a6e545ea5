#include "session/check_run.h"

#include <algorithm>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "files/directory_search.h"
#include "files/rewrite_guard.h"
#include "files/run_error.h"
#include "files/backup_copy.h"
#include "files/failure_texts.h"
#include "session/error_stop.h"
#include "platform/path_names.h"
#include "session/file_names.h"
#include "session/files_by_identity.h"
#include "session/patch_name.h"
#include "session/quoted_name.h"
#include "session/reformat_text.h"
#include "session/unified_diff.h"

namespace quorvane::session {
namespace {

constexpr std::size_t kNameField = 12;

// The whole file, read without regard to lines, and which file it is.
platform::HostError ReadWhole(platform::HostFileSystem& files, const std::string& name, std::string& bytes,
                              platform::FileIdentity& identity) {
  platform::FileHandle handle;
  if (const platform::HostError error = files.OpenForReading(name, handle)) return error;
  platform::HostError error = files.GetIdentity(handle, identity);
  char buffer[65536];
  while (!error) {
    std::size_t got = 0;
    error = files.Read(handle, buffer, sizeof buffer, got);
    if (error || got == 0) break;
    bytes.append(buffer, got);
  }
  const platform::HostError closed = files.Close(handle);
  return error ? error : closed;
}

struct CheckCounts {
  std::size_t changed = 0;
  std::size_t stopped = 0;
  std::size_t right = 0;
  std::size_t unlisted = 0;  // directories that could not be searched
};

// "3 files would be re-indented, 1 would stop, 12 already right"
std::string Summary(const CheckCounts& counts) {
  return std::to_string(counts.changed) + (counts.changed == 1 ? " file" : " files") +
         " would be re-indented, " + std::to_string(counts.stopped) + " would stop, " +
         std::to_string(counts.right) + " already right";
}

// What a run's rewrite checks before it cuts, and what it refuses with:
// a read-only program, a backup's name that is no writable regular file.
std::string RefusalOfRewrite(platform::HostFileSystem& files, const std::string& name) {
  platform::EntryInfo program;
  if (const platform::HostError error = files.Inspect(name, program)) {
    return std::string(files::TextForHostError(error, files::FileCall::OpenForReading));
  }
  if (program.read_only) {
    return std::string(files::TextForHostError(platform::AccessRefusal(), files::FileCall::OpenForWriting));
  }
  platform::EntryInfo backup;
  if (const platform::HostError error = files.Inspect(BackupName(name), backup)) {
    return std::string(files::TextForHostError(error, files::FileCall::OpenForReading));
  }
  if (backup.kind != platform::EntryKind::Missing &&
      (backup.kind != platform::EntryKind::RegularFile || backup.read_only)) {
    return std::string(files::BackupFailureText(files::copy_result::kCopyFailed, platform::AccessRefusal())) +
           " (its backup " + QuotedName(BackupName(name)) + " is not a writable regular file)";
  }
  return {};
}

// The verdict on one program, empty when it is already as a run leaves it.
// What a check says of one program.
struct Verdict {
  // kDoneBefore: checked in a directory before, reached again by another path.
  enum class Kind { kRight, kChanges, kStops, kDoneBefore } kind = Kind::kRight;
  std::string line;  // what --check prints; empty for a file already right
  std::string diff = {};  // for kChanges, when asked for: the change as a unified diff
};

// A stop that is no stop of the rules: "NAME: WHY; a run would stop here".
Verdict WouldStop(const std::string& shown, const std::string& why) {
  return {Verdict::Kind::kStops, shown + ": " + why + "; a run would stop here"};
}

// `checked`: the files checked so far, this one noted there as one of
// `directory`, the count of directories before its own.
Verdict CheckOne(platform::HostFileSystem& files, const std::string& name, files::LineEnds line_ends,
                 rules::Dialect dialect, rules::IndentState& state, bool diff, FilesByIdentity& checked,
                 std::size_t directory) {
  using Kind = Verdict::Kind;
  const std::string shown = QuotedName(name);
  std::string bytes;
  platform::FileIdentity identity;
  if (const platform::HostError error = ReadWhole(files, name, bytes, identity)) {
    return WouldStop(shown, "cannot be read: " + platform::HostErrorMessage(error));
  }
  // As a run passes it over: one patch per file, however many paths lead to it.
  if (const FilesByIdentity::Met* met = checked.Find(identity); met != nullptr && met->directory != directory) {
    return {Kind::kDoneBefore, ""};
  }
  checked.Note(identity, name, directory);
  // Only a patch needs the new text; the verdict is found without holding it.
  const ReformatResult result =
      ReformatText(bytes, line_ends, state, dialect, diff ? NewText::kKept : NewText::kComparedOnly);
  if (result.stop) {
    return {Kind::kStops,
            shown + ":" + std::to_string(result.stop->line_number) + ": " + QuotedName(result.stop->explanation)};
  }
  if (const std::string refusal = RefusalOfRewrite(files, name); !refusal.empty()) {
    return WouldStop(shown, refusal);
  }
  if (!result.changes) return {Kind::kRight, shown + ": already re-indented"};
  Verdict changes{Kind::kChanges,
                  shown + ": would be re-indented" +
                      (result.read_as_one_line ? " (it has Unix line ends and was read as one line; run with --unix)"
                                               : "")};
  if (diff) changes.diff = UnifiedDiff(PatchPath(name), bytes, result.text);
  return changes;
}

class CheckRun {
 public:
  CheckRun(platform::HostFileSystem& files, platform::ReportOutput& output, platform::DiagnosticOutput& errors,
           files::LineEnds line_ends, rules::Dialect dialect, CheckOptions options)
      : files_(files), output_(output), errors_(errors), line_ends_(line_ends), dialect_(dialect),
        options_(options) {}

  int Run();

 private:
  bool CheckDirectory(const RunUnit& unit);
  bool FindNames(const RunUnit& unit, std::vector<std::string>& names);
  void CheckProgram(const std::string& name, const std::optional<files::UnfinishedRewrite>& unfinished,
                    rules::IndentState& state);
  void Say(const Verdict& verdict);

  platform::HostFileSystem& files_;
  platform::ReportOutput& output_;
  platform::DiagnosticOutput& errors_;
  files::LineEnds line_ends_;
  rules::Dialect dialect_;
  CheckOptions options_;
  CheckCounts counts_;
  FilesByIdentity checked_;
  std::size_t directories_done_ = 0;
};

int CheckRun::Run() {
  VisitUnits(
      options_.units, [&](const RunUnit& unit, bool) { return CheckDirectory(unit); },
      [&](const std::string& path) {
        errors_.WriteLine(options_.units.empty()
                              ? "quorvane: no " + std::string(kProgramMask) + " files in this directory"
                              : NoProgramsNotice(path, options_.recursive));
      });
  if (counts_.changed + counts_.stopped + counts_.right == 0) return counts_.unlisted == 0 ? 0 : 1;
  errors_.WriteLine(Summary(counts_));
  return counts_.changed + counts_.stopped + counts_.unlisted == 0 ? 0 : 1;
}

// The programs of the directory: those named, or every one the search finds.
bool CheckRun::FindNames(const RunUnit& unit, std::vector<std::string>& names) {
  if (!unit.programs.empty()) {
    names = unit.programs;
    return true;
  }
  files::DirectorySearch search(files_);
  const std::int16_t found = search.FindFirst(unit.directory_part + std::string(kProgramMask), 0);
  if (found == files::find_result::kNoMoreFiles || found == files::find_result::kFileNotFound) return false;
  if (found != files::find_result::kFound) {
    ++counts_.unlisted;
    errors_.WriteLine("quorvane: cannot list " +
                      (unit.directory_part.empty() ? std::string("this directory")
                                                   : QuotedName(platform::DirectoryNamed(unit.directory_part))) +
                      ": " + platform::HostErrorMessage(search.last_error()));
    return true;  // it may well hold programs
  }
  do {
    std::string field(kNameField, ' ');
    field.resize(static_cast<std::size_t>(search.GetFoundName(field)));
    names.push_back(std::move(field));
  } while (search.FindNext() == files::find_result::kFound);
  return true;
}

// One directory as a check started in it: CaseOpenFlag carried from file to
// file, and on past a file a run would stop on. Gives whether it held programs.
bool CheckRun::CheckDirectory(const RunUnit& unit) {
  // Held by descriptor, as a run holds it, so that no length of its path stops the check.
  if (const platform::HostError error = files_.EnterDirectory(unit.directory_part, unit.found_in_tree)) {
    ++counts_.unlisted;
    errors_.WriteLine("quorvane: cannot list " + QuotedName(platform::DirectoryNamed(unit.directory_part)) + ": " +
                      platform::HostErrorMessage(error));
    return true;  // it may well hold programs
  }
  std::vector<std::string> names;
  if (!FindNames(unit, names)) return false;
  if (names.empty()) return true;
  std::optional<files::UnfinishedRewrite> unfinished;
  try {
    unfinished = files::FindUnfinishedRewrite(files_, names);
  } catch (const files::RunError& error) {
    ++counts_.unlisted;
    errors_.WriteLine("quorvane: cannot look for an unfinished rewrite: " +
                      (error.cause() ? platform::HostErrorMessage(error.cause()) : error.text()));
    return true;
  }
  rules::IndentState state;
  for (const std::string& name : names) CheckProgram(name, unfinished, state);
  ++directories_done_;
  return true;
}

void CheckRun::CheckProgram(const std::string& name, const std::optional<files::UnfinishedRewrite>& unfinished,
                            rules::IndentState& state) {
  const std::string shown = QuotedName(name);
  Verdict verdict;
  try {
    if (unfinished && (unfinished->program == name || unfinished->program.empty())) {
      verdict = WouldStop(shown, "an earlier run was cut short while it rewrote it");
    } else {
      verdict = CheckOne(files_, name, line_ends_, dialect_, state, options_.diff, checked_, directories_done_);
    }
  } catch (const files::RunError& error) {
    verdict = WouldStop(shown, "cannot be checked: " +
                                   (error.cause() ? platform::HostErrorMessage(error.cause()) : error.text()));
  } catch (const std::bad_alloc&) {
    // As a run reports it; the next file may well fit.
    errors_.WriteLine(ReportLine(files::RunError(files::failure_text::kOutOfStringSpace,
                                                 {files::FailureStep::StoreLine, 0})));
    verdict = WouldStop(shown, "out of memory");
  }
  Say(verdict);
}

void CheckRun::Say(const Verdict& verdict) {
  switch (verdict.kind) {
    case Verdict::Kind::kDoneBefore:
      break;
    case Verdict::Kind::kRight:
      ++counts_.right;
      if (options_.verbose && !options_.diff) {
        output_.Write(verdict.line);
        output_.EndLine();
      }
      break;
    case Verdict::Kind::kChanges:
      ++counts_.changed;
      // With --diff standard output is a patch and nothing else.
      output_.Write(options_.diff ? verdict.diff : verdict.line);
      if (!options_.diff) output_.EndLine();
      break;
    case Verdict::Kind::kStops:
      ++counts_.stopped;
      if (options_.diff) {
        errors_.WriteLine(verdict.line);
      } else {
        output_.Write(verdict.line);
        output_.EndLine();
      }
      break;
  }
}

}  // namespace

int RunCheck(platform::HostFileSystem& files, platform::ReportOutput& output,
             platform::DiagnosticOutput& errors, files::LineEnds line_ends, rules::Dialect dialect,
             CheckOptions options) {
  const int status = CheckRun(files, output, errors, line_ends, dialect, options).Run();
  files.LeaveDirectory();
  return status;
}

}  // namespace quorvane::session
