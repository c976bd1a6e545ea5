#include "session/check_run.h"
#include "session/run_styles.h"

#include <algorithm>
#include <exception>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "files/directory_search.h"
#include "files/rewrite_guard.h"
#include "files/run_error.h"
#include "files/backup_copy.h"
#include "files/failure_texts.h"
#include "session/entries_met.h"
#include "session/error_stop.h"
#include "platform/path_names.h"
#include "session/file_names.h"
#include "session/patch_name.h"
#include "session/quoted_name.h"
#include "session/reformat_text.h"
#include "session/rewrite_refusals.h"
#include "session/side_by_side.h"
#include "session/unified_diff.h"

namespace quorvane::session {
namespace {

struct CheckCounts {
  std::size_t changed = 0;
  std::size_t stopped = 0;
  std::size_t right = 0;  // a directory that cannot be searched is a stop too
};

// "3 files would be re-indented, 1 would stop, 12 already right"
std::string Summary(const CheckCounts& counts) {
  return std::to_string(counts.changed) + (counts.changed == 1 ? " file" : " files") +
         " would be re-indented, " + std::to_string(counts.stopped) + " would stop, " +
         std::to_string(counts.right) + " already right";
}

// What a check says of one program.
struct Verdict {
  // kDoneBefore: this entry of this directory was checked before, reached
  // again by another path to the directory.
  enum class Kind { kRight, kChanges, kStops, kDoneBefore } kind = Kind::kRight;
  std::string line;  // what --check prints; empty for a file already right
  // For kChanges under --diff: the file's name in the patch and both texts,
  // the patch written from them as it is made rather than held.
  std::string patch_path = {};
  std::string old_text = {};
  std::string new_text = {};
  std::string note = {};  // for kChanges under --diff: why no patch is shown, for standard error
};

// A stop that is no stop of the rules: "NAME: WHY; a run would stop here".
Verdict WouldStop(const std::string& shown, const std::string& why) {
  return {Verdict::Kind::kStops, shown + ": " + why + "; a run would stop here"};
}

// A file service that stopped while the program was checked, in the host's
// words where it gave some.
Verdict CannotBeChecked(const std::string& shown, const files::RunError& error) {
  return WouldStop(shown, "cannot be checked: " +
                              (error.cause() ? platform::HostErrorMessage(error.cause()) : error.text()));
}

// A refusal in the run's words: its report, and its stop line's reason
// where that says more ("Path/File access error (the file is read-only)").
Verdict WouldRefuse(const std::string& shown, const Refusal& refusal) {
  const std::string words = RefusalWords(refusal);
  return WouldStop(shown, words == refusal.error.text() ? words : refusal.error.text() + " (" + words + ")");
}

// The verdict once the program is re-indented in memory: its stop, or
// whether it changes, and the refusal of giving it a new file. Under --diff
// the verdict takes both texts, for the patch; `patch_too_big`: the new text
// did not fit in memory, so no patch can be shown.
Verdict VerdictOfResult(RefusalFinder& refusals, const std::string& name, ReformatResult result,
                        std::uint32_t links, bool backup, bool diff, bool patch_too_big, std::string bytes) {
  using Kind = Verdict::Kind;
  const std::string shown = QuotedName(name);
  if (result.stop) {
    return {Kind::kStops,
            shown + ":" + std::to_string(result.stop->line_number) + ": " + QuotedName(result.stop->explanation)};
  }
  if (!result.changes) return {Kind::kRight, shown + ": already re-indented"};
  // Without a backup every program that changes gets a new file.
  if (links > 1 || !backup) {
    if (const std::optional<Refusal> refusal = refusals.BeforeReplacing(name, links > 1)) {
      return WouldRefuse(shown, *refusal);
    }
  }
  Verdict changes{Kind::kChanges,
                  shown + ": would be re-indented" +
                      (result.read_as_one_line ? " (it has Unix line ends and was read as one line; run with --unix)"
                                               : "")};
  if (patch_too_big) {
    changes.note = shown + ": would be re-indented, but its new text is too big to show as a patch in memory";
  } else if (diff) {
    changes.patch_path = PatchPath(name);
    changes.old_text = std::move(bytes);
    changes.new_text = std::move(result.text);
  }
  return changes;
}

// The verdict on `name`, in the order a run meets each step: the entry
// reached again through another path to its directory, the refusals before
// its backup, the reading, the rules, then the refusal of giving a linked
// program a new file. `first_time`: whether this directory entry was not
// checked before.
Verdict CheckOne(platform::HostFileSystem& files, RefusalFinder& refusals, const std::string& name,
                 const settings::SettledStyle& settled, rules::IndentState& state, bool diff, bool first_time) {
  const bool backup = settled.style.backup;
  using Kind = Verdict::Kind;
  const std::string shown = QuotedName(name);
  // As a run passes it over: one patch per file, however many paths lead to
  // its directory. A hard link in another directory is another name, which
  // the run rewrites too.
  if (!first_time) return {Kind::kDoneBefore, ""};
  if (const std::optional<Refusal> refusal = backup ? refusals.BeforeBackup(name) : refusals.BeforeRewrite(name)) {
    return WouldRefuse(shown, *refusal);
  }
  std::string bytes;
  platform::FileStamp stamp;
  ReformatResult result;
  // Only a patch, or habits read from the program, need its bytes; else the
  // verdict is found as a run finds it, reading the file and comparing,
  // holding neither.
  const bool whole = diff || settled.style.habits;
  const platform::HostError error = whole ? ReadWholeFile(files, name, bytes, stamp)
                                          : CompareFileWithReformat(files, name, settled.style, state, stamp, result);
  if (error) return WouldStop(shown, "cannot be read: " + platform::HostErrorMessage(error));
  bool patch_too_big = false;
  if (whole) {
    try {
      result = ReformatText(bytes, WithProgramHabits(settled, bytes), state,
                            diff ? NewText::kKept : NewText::kComparedOnly);
    } catch (const HeldTextTooBig&) {
      // The program balances and a run would write its new text as it is
      // made; only the patch, which needs that text in memory, cannot be shown.
      result = ReformatResult{};
      result.changes = true;
      patch_too_big = true;
    }
  }
  return VerdictOfResult(refusals, name, std::move(result), stamp.links, backup, diff, patch_too_big,
                         std::move(bytes));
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
  bool FindNames(const RunUnit& unit, std::vector<std::string>& names, std::vector<std::string>& job_markers);
  void CheckProgram(const std::string& name, const std::optional<files::UnfinishedRewrite>& unfinished,
                    rules::IndentState& state);
  void CheckSideBySide(std::span<const std::string> names,
                       const std::optional<files::UnfinishedRewrite>& unfinished, rules::IndentState& state);
  settings::SettledStyle StyleFor(const std::string& name) const;
  void Say(const Verdict& verdict);

  platform::HostFileSystem& files_;
  platform::ReportOutput& output_;
  platform::DiagnosticOutput& errors_;
  files::LineEnds line_ends_;
  rules::Dialect dialect_;
  CheckOptions options_;
  CheckCounts counts_;
  RefusalFinder refusals_{files_};
  EntriesMet checked_{files_};  // as the run passes over an entry reached again
  std::vector<std::string> stop_lines_;  // under keep_going, for the end
};

int CheckRun::Run() {
  VisitUnits(
      options_.units, [&](const RunUnit& unit, bool) { return CheckDirectory(unit); },
      [&](const std::string& path) {
        errors_.WriteLine(options_.units.empty()
                              ? "quorvane: no " + std::string(kProgramMask) + " files in this directory"
                              : NoProgramsNotice(path, options_.recursive));
      });
  if (counts_.changed + counts_.stopped + counts_.right == 0) return 0;
  errors_.WriteLine(Summary(counts_));
  for (const std::string& line : stop_lines_) errors_.WriteLine(line);
  return counts_.changed + counts_.stopped == 0 ? 0 : 1;
}

// The programs of the directory: those named, or every one the search finds
// (which meets the jobs' markers of the directory too).
bool CheckRun::FindNames(const RunUnit& unit, std::vector<std::string>& names, std::vector<std::string>& job_markers) {
  if (!unit.programs.empty()) {
    names = unit.programs;
    return true;
  }
  files::DirectorySearch search(files_);
  const std::int16_t found = search.FindFirst(unit.directory_part + std::string(kProgramMask), 0);
  if (found == files::find_result::kNoMoreFiles || found == files::find_result::kFileNotFound) return false;
  if (found != files::find_result::kFound) {
    ++counts_.stopped;
    errors_.WriteLine("quorvane: " + UnlistedDirectoryWords(unit.directory_part, search.last_error()));
    return true;  // it may well hold programs
  }
  do {
    std::string field(files::kNameField, ' ');
    field.resize(static_cast<std::size_t>(search.GetFoundName(field)));
    names.push_back(std::move(field));
  } while (search.FindNext() == files::find_result::kFound);
  job_markers = search.area().job_markers;
  return true;
}

// One directory as a check started in it: CaseOpenFlag carried from file to
// file, and on past a file a run would stop on. Gives whether it held programs.
bool CheckRun::CheckDirectory(const RunUnit& unit) {
  // Held by descriptor, as a run holds it, so that no length of its path stops the check.
  if (const platform::HostError error = files_.EnterDirectory(unit.directory_part, unit.found_in_tree)) {
    ++counts_.stopped;
    errors_.WriteLine("quorvane: " + UnlistedDirectoryWords(unit.directory_part, error));
    return true;  // it may well hold programs
  }
  std::vector<std::string> names;
  std::vector<std::string> job_markers;
  if (!FindNames(unit, names, job_markers)) return false;
  if (names.empty()) return true;
  std::optional<files::UnfinishedRewrite> unfinished;
  try {
    unfinished = files::FindUnfinishedRewrite(files_, names, nullptr, job_markers);
  } catch (const files::RunError& error) {
    ++counts_.stopped;
    errors_.WriteLine("quorvane: cannot look for an unfinished rewrite: " +
                      (error.cause() ? platform::HostErrorMessage(error.cause()) : error.text()));
    return true;
  }
  if (const platform::HostError error = checked_.EnterDirectory(unit.directory_part)) {
    ++counts_.stopped;
    errors_.WriteLine("quorvane: " + UnlistedDirectoryWords(unit.directory_part, error));
    return true;
  }
  rules::IndentState state;
  if (options_.jobs > 1) {
    // A few programs ahead of the one said, no more, so that few are held in memory.
    const std::size_t batch = std::size_t{options_.jobs} * 2;
    for (std::size_t first = 0; first < names.size(); first += batch) {
      CheckSideBySide(std::span(names).subspan(first, std::min(batch, names.size() - first)), unfinished, state);
    }
  } else {
    for (const std::string& name : names) CheckProgram(name, unfinished, state);
  }
  return true;
}

settings::SettledStyle CheckRun::StyleFor(const std::string& name) const {
  if (options_.styles != nullptr) return options_.styles->For(name);
  settings::SettledStyle settled;
  settled.style.dialect = dialect_;
  settled.style.end_of_line =
      line_ends_ == files::LineEnds::kUnix ? format::LineEndStyle::kLf : format::LineEndStyle::kCrLf;
  return settled;
}

namespace {

// One program of a batch checked side by side.
struct Pending {
  std::string name;
  std::optional<Verdict> verdict;  // found before it was re-indented, or at the end
  bool out_of_memory = false;      // said as a run reports it, before its verdict
  // Read on the calling thread, re-indented on any:
  std::string bytes;
  platform::FileStamp stamp;
  format::Style style;
  bool backup = true;
  // CaseOpenFlag is carried from program to program. Each is re-indented on
  // the guess that it starts clear, as it nearly always does; one that is
  // found to start otherwise is done again, in turn, once the one before is
  // known.
  rules::IndentState state_after;
  ReformatResult result;
  bool patch_too_big = false;
  std::exception_ptr failure;
};

// As CheckOne re-indents a program read whole.
void Reindent(Pending& pending, rules::IndentState& state, bool diff) {
  pending.patch_too_big = false;
  try {
    pending.result = ReformatText(pending.bytes, pending.style, state, diff ? NewText::kKept : NewText::kComparedOnly);
  } catch (const HeldTextTooBig&) {
    pending.result = ReformatResult{};
    pending.result.changes = true;
    pending.patch_too_big = true;
  }
}

}  // namespace

// The programs of `names` as CheckProgram checks them one after another, the
// same verdicts said in the same order: the host's calls on this thread (the
// refusals, the reading, the refusal of a new file), the re-indent and the
// patch of each on up to `jobs` threads.
void CheckRun::CheckSideBySide(std::span<const std::string> names,
                               const std::optional<files::UnfinishedRewrite>& unfinished,
                               rules::IndentState& state) {
  std::vector<Pending> batch(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    Pending& pending = batch[i];
    pending.name = names[i];
    const std::string shown = QuotedName(pending.name);
    try {
      const bool first_time = checked_.FirstTime(pending.name);
      if (unfinished && first_time && (unfinished->program == pending.name || unfinished->program.empty())) {
        pending.verdict = WouldStop(shown, RefusalWords(StopOfUnfinishedRewrite(*unfinished).refusal));
        continue;
      }
      if (!first_time) {
        pending.verdict = Verdict{Verdict::Kind::kDoneBefore, ""};
        continue;
      }
      const settings::SettledStyle settled = StyleFor(pending.name);
      pending.backup = settled.style.backup;
      if (const std::optional<Refusal> refusal =
              pending.backup ? refusals_.BeforeBackup(pending.name) : refusals_.BeforeRewrite(pending.name)) {
        pending.verdict = WouldRefuse(shown, *refusal);
        continue;
      }
      if (const platform::HostError error = ReadWholeFile(files_, pending.name, pending.bytes, pending.stamp)) {
        pending.verdict = WouldStop(shown, "cannot be read: " + platform::HostErrorMessage(error));
        continue;
      }
      pending.style = WithProgramHabits(settled, pending.bytes);
    } catch (const files::RunError& error) {
      pending.verdict = CannotBeChecked(shown, error);
    } catch (const std::bad_alloc&) {
      pending.out_of_memory = true;
      pending.verdict = WouldStop(shown, "out of memory");
    }
  }
  RunSideBySide(batch.size(), options_.jobs, [&](std::size_t i) {
    Pending& pending = batch[i];
    if (pending.verdict) return;
    try {
      Reindent(pending, pending.state_after, options_.diff);
    } catch (...) {
      pending.failure = std::current_exception();
    }
  });
  for (Pending& pending : batch) {
    const std::string shown = QuotedName(pending.name);
    try {
      if (!pending.verdict) {
        if (state.CaseOpenFlag != rules::IndentState{}.CaseOpenFlag) {
          pending.failure = nullptr;
          Reindent(pending, state, options_.diff);
        } else {
          if (pending.failure) std::rethrow_exception(pending.failure);
          state = pending.state_after;
        }
        pending.verdict = VerdictOfResult(refusals_, pending.name, std::move(pending.result), pending.stamp.links,
                                          pending.backup, options_.diff, pending.patch_too_big,
                                          std::move(pending.bytes));
      }
    } catch (const files::RunError& error) {
      pending.verdict = CannotBeChecked(shown, error);
    } catch (const std::bad_alloc&) {
      pending.out_of_memory = true;
      pending.verdict = WouldStop(shown, "out of memory");
    }
    if (pending.out_of_memory) {
      errors_.WriteLine(ReportLine(files::RunError(files::failure_text::kOutOfStringSpace,
                                                   {files::FailureStep::StoreLine, 0})));
    }
    Say(*pending.verdict);
    pending = Pending{};  // what is said is let go at once
  }
}

void CheckRun::CheckProgram(const std::string& name, const std::optional<files::UnfinishedRewrite>& unfinished,
                            rules::IndentState& state) {
  const std::string shown = QuotedName(name);
  Verdict verdict;
  try {
    const bool first_time = checked_.FirstTime(name);
    if (unfinished && first_time && (unfinished->program == name || unfinished->program.empty())) {
      verdict = WouldStop(shown, RefusalWords(StopOfUnfinishedRewrite(*unfinished).refusal));
    } else {
      const settings::SettledStyle settled = StyleFor(name);
      verdict = CheckOne(files_, refusals_, name, settled, state, options_.diff, first_time);
    }
  } catch (const files::RunError& error) {
    verdict = CannotBeChecked(shown, error);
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
      if (options_.diff) {
        WriteUnifiedDiff(verdict.patch_path, verdict.old_text, verdict.new_text,
                         [&](std::string_view piece) { output_.Write(piece); });
      } else {
        output_.Write(verdict.line);
        output_.EndLine();
      }
      if (options_.diff && !verdict.note.empty()) errors_.WriteLine(verdict.note);
      break;
    case Verdict::Kind::kStops:
      ++counts_.stopped;
      if (options_.keep_going) stop_lines_.push_back(verdict.line);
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
