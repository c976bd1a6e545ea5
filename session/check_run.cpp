#include "session/check_run.h"

#include <new>
#include <string>
#include <vector>

#include "files/directory_search.h"
#include "files/rewrite_guard.h"
#include "files/run_error.h"
#include "files/backup_copy.h"
#include "files/failure_texts.h"
#include "session/error_stop.h"
#include "session/file_names.h"
#include "session/quoted_name.h"
#include "session/reformat_text.h"
#include "session/unified_diff.h"

namespace quorvane::session {
namespace {

constexpr std::size_t kNameField = 12;

// The whole file, read without regard to lines.
platform::HostError ReadWhole(platform::HostFileSystem& files, const std::string& name,
                              std::string& bytes) {
  platform::FileHandle handle;
  if (const platform::HostError error = files.OpenForReading(name, handle)) return error;
  platform::HostError error;
  char buffer[65536];
  for (;;) {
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
  enum class Kind { kRight, kChanges, kStops } kind = Kind::kRight;
  std::string line;  // what --check prints; empty for a file already right
  std::string diff = {};  // for kChanges, when asked for: the change as a unified diff
};

Verdict CheckOne(platform::HostFileSystem& files, const std::string& name, files::LineEnds line_ends,
                 rules::Dialect dialect, rules::IndentState& state, bool diff) {
  using Kind = Verdict::Kind;
  const std::string shown = QuotedName(name);
  std::string bytes;
  if (const platform::HostError error = ReadWhole(files, name, bytes)) {
    return {Kind::kStops, shown + ": cannot be read: " + platform::HostErrorMessage(error) + "; a run would stop here"};
  }
  const ReformatResult result = ReformatText(bytes, line_ends, state, dialect);
  if (result.stop) {
    return {Kind::kStops,
            shown + ":" + std::to_string(result.stop->line_number) + ": " + QuotedName(result.stop->explanation)};
  }
  if (const std::string refusal = RefusalOfRewrite(files, name); !refusal.empty()) {
    return {Kind::kStops, shown + ": " + refusal + "; a run would stop here"};
  }
  if (result.text == bytes) return {};
  Verdict changes{Kind::kChanges,
                  shown + ": would be re-indented" +
                      (result.read_as_one_line ? " (it has Unix line ends and was read as one line; run with --unix)"
                                               : "")};
  if (diff) changes.diff = UnifiedDiff(shown, bytes, result.text);
  return changes;
}

}  // namespace

int RunCheck(platform::HostFileSystem& files, platform::ReportOutput& output,
             platform::DiagnosticOutput& errors, files::LineEnds line_ends, rules::Dialect dialect,
             CheckOptions options) {
  static constexpr char kMask[] = "*.prg";
  files::DirectorySearch search(files);
  const std::int16_t found = search.FindFirst(std::string_view(kMask, sizeof kMask), 0);
  if (found == files::find_result::kNoMoreFiles || found == files::find_result::kFileNotFound) {
    errors.WriteLine("quorvane: no *.prg files in this directory");
    return 0;
  }
  if (found != files::find_result::kFound) {
    errors.WriteLine("quorvane: cannot list this directory: " +
                     platform::HostErrorMessage(search.last_error()));
    return 1;
  }
  std::vector<std::string> names;
  do {
    std::string field(kNameField, ' ');
    field.resize(static_cast<std::size_t>(search.GetFoundName(field)));
    names.push_back(std::move(field));
  } while (search.FindNext() == files::find_result::kFound);

  rules::IndentState state;
  CheckCounts counts;
  std::optional<files::UnfinishedRewrite> unfinished;
  try {
    unfinished = files::FindUnfinishedRewrite(files, names);
  } catch (const files::RunError& error) {
    errors.WriteLine("quorvane: cannot look for an unfinished rewrite: " +
                     (error.cause() ? platform::HostErrorMessage(error.cause()) : error.text()));
    return 1;
  }
  for (const std::string& name : names) {
    const std::string shown = QuotedName(name);
    Verdict verdict;
    try {
      if (unfinished && (unfinished->program == name || unfinished->program.empty())) {
        verdict = {Verdict::Kind::kStops,
                   shown + ": an earlier run was cut short while it rewrote it; a run would stop here"};
      } else {
        verdict = CheckOne(files, name, line_ends, dialect, state, options.diff);
      }
    } catch (const files::RunError& error) {
      verdict = {Verdict::Kind::kStops,
                 shown + ": cannot be checked: " +
                     (error.cause() ? platform::HostErrorMessage(error.cause()) : error.text()) +
                     "; a run would stop here"};
    } catch (const std::bad_alloc&) {
      // As a run reports it; the next file may well fit.
      errors.WriteLine(ReportLine(files::RunError(files::failure_text::kOutOfStringSpace,
                                                  {files::FailureStep::StoreLine, 0})));
      verdict = {Verdict::Kind::kStops, shown + ": out of memory; a run would stop here"};
    }
    switch (verdict.kind) {
      case Verdict::Kind::kRight:
        ++counts.right;
        if (options.verbose && !options.diff) {
          output.Write(shown + ": already re-indented");
          output.EndLine();
        }
        break;
      case Verdict::Kind::kChanges:
        ++counts.changed;
        // With --diff standard output is a patch and nothing else.
        output.Write(options.diff ? verdict.diff : verdict.line);
        if (!options.diff) output.EndLine();
        break;
      case Verdict::Kind::kStops:
        ++counts.stopped;
        if (options.diff) {
          errors.WriteLine(verdict.line);
        } else {
          output.Write(verdict.line);
          output.EndLine();
        }
        break;
    }
  }
  errors.WriteLine(Summary(counts));
  return counts.changed + counts.stopped == 0 ? 0 : 1;
}

}  // namespace quorvane::session
