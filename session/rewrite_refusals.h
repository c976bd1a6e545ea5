#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "files/rewrite_guard.h"
#include "files/run_error.h"
#include "platform/host_file_system.h"

namespace quorvane::session {

// A program a run would not rewrite, as the run reports it: its report, and
// the words of its stop line. The run and --check both find refusals here,
// so what a check says is what the run does.
struct Refusal {
  files::RunError error;
  // The stop line's reason where the host's own words would mislead ("the
  // file is read-only" rather than "Permission denied"); empty: the host's.
  std::string reason;
};

// The refusal's words for the stop line and for --check.
std::string RefusalWords(const Refusal& refusal);

// Why a program with other names is not rewritten where its new file could
// not have the program's owner and group: the rename would give it away.
inline constexpr std::string_view kOwnerNotKeptWords =
    "it has other names, so it is rewritten as a new file, which cannot keep its owner and group";

// Why a program rewritten without a backup is not rewritten where its new
// file could not have the program's owner and group.
inline constexpr std::string_view kOwnerNotKeptWithoutBackupWords =
    "without a backup it is rewritten as a new file, which cannot keep its owner and group";

// What a run checks before it backs a program up, found without changing
// anything: the directory must take new files (the backup's copy, the
// marker), the backup's name must be missing or a writable regular file
// that may be replaced, and the program must be writable by this process
// (the read-only attribute, a read-only mount, an immutable or append-only
// file). Each directory is probed once while its programs follow one another.
class RefusalFinder {
 public:
  explicit RefusalFinder(platform::HostFileSystem& files) : files_(files) {}

  std::optional<Refusal> BeforeBackup(const std::string& program);
  // The same without a backup: the directory (for the new file) and the program.
  std::optional<Refusal> BeforeRewrite(const std::string& program);
  // A program with other names, or any program rewritten without a backup,
  // gets a new file under its name: the name must be one this process may
  // replace (a sticky directory, an immutable entry), and the new file must
  // be able to take the program's owner and group.
  std::optional<Refusal> BeforeReplacing(const std::string& program, bool other_names = true);

 private:
  std::optional<Refusal> OfDirectory(const std::string& directory);
  std::optional<Refusal> OfBackupName(const std::string& backup);
  // The program itself must be writable by this process.
  std::optional<Refusal> OfProgram(const std::string& program);

  platform::HostFileSystem& files_;
  std::optional<std::string> probed_directory_;
  std::optional<Refusal> directory_refusal_;
};

// "cannot list src: Permission denied": a directory of the run whose search
// failed, for the stop line and --check; "this directory" for the current one.
std::string UnlistedDirectoryWords(const std::string& directory_part, const platform::HostError& error);

// The stop an earlier run's marker causes in its directory, with the names
// the stop line needs: the program and its backup (both empty when the
// marker names no program).
struct UnfinishedRewriteStop {
  Refusal refusal;
  std::string program;
  std::string backup;
};
UnfinishedRewriteStop StopOfUnfinishedRewrite(const files::UnfinishedRewrite& found);

}  // namespace quorvane::session
