#include "session/check_run.h"

#include <string>
#include <vector>

#include "files/directory_search.h"
#include "files/rewrite_guard.h"
#include "files/run_error.h"
#include "session/reformat_text.h"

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

}  // namespace

int RunCheck(platform::HostFileSystem& files, platform::ReportOutput& output,
             platform::DiagnosticOutput& errors, files::LineEnds line_ends) {
  static constexpr char kMask[] = "*.prg";
  files::DirectorySearch search(files);
  const std::int16_t found = search.FindFirst(std::string_view(kMask, sizeof kMask), 0);
  if (found == files::find_result::kNoMoreFiles || found == files::find_result::kFileNotFound) return 0;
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

  IndentState state;
  bool all_done = true;
  std::optional<files::UnfinishedRewrite> unfinished;
  try {
    unfinished = files::FindUnfinishedRewrite(files, names);
  } catch (const files::RunError& error) {
    errors.WriteLine("quorvane: cannot look for an unfinished rewrite: " +
                     (error.cause() ? platform::HostErrorMessage(error.cause()) : error.text()));
    return 1;
  }
  for (const std::string& name : names) {
    std::string verdict;
    std::string bytes;
    try {
    if (unfinished && unfinished->program == name) {
      verdict = name + ": an earlier run was cut short while it rewrote it; a run would stop here";
    } else if (const platform::HostError error = ReadWhole(files, name, bytes)) {
      verdict = name + ": cannot be read: " + platform::HostErrorMessage(error) +
                "; a run would stop here";
    } else {
      const ReformatResult result = ReformatText(bytes, line_ends, state);
      if (result.stop) {
        verdict = name + " line " + std::to_string(result.stop->line_number) + ": " +
                  result.stop_keyword + " closes a block that is not open; a run would stop here";
      } else if (result.text != bytes) {
        verdict = name + ": would be re-indented";
      } else {
        output.Write(name + ": already re-indented");
        output.EndLine();
        continue;
      }
    }
    } catch (const files::RunError& error) {
      verdict = name + ": cannot be checked: " +
                (error.cause() ? platform::HostErrorMessage(error.cause()) : error.text()) +
                "; a run would stop here";
    }
    all_done = false;
    output.Write(verdict);
    output.EndLine();
  }
  return all_done ? 0 : 1;
}

}  // namespace quorvane::session
