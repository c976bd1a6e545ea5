#pragma once

#include <string>
#include <string_view>

namespace quorvane::files {

// The files a run makes beside a program besides its backup. Their names
// are short and hidden, whatever the program's name, so they never pass the
// host's limit on a name's length and never match "*.prg".

// How many jobs a run may have at once.
inline constexpr unsigned kMostJobs = 256;

// The numbers tried for a temporary name below before a run gives up: one
// for each job a run may have at once (each holds one such file of a kind
// at a time), and room for those a run that was killed left.
inline constexpr int kWorkNameAttempts = static_cast<int>(kMostJobs) + 100;

// The directory part of a name, "." when it has none.
std::string DirectoryOf(std::string_view name);

// A name in the directory of `backup` under which its new copy is written
// before it takes the backup's name: ".quorvane-backup-1", "-2", ... by attempt.
std::string TemporaryBackupName(std::string_view backup, int attempt);

// A name in the directory of `program` under which its re-indented text is
// written when the program has other names that must keep their text:
// ".quorvane-new-1", "-2", ... by attempt.
std::string TemporaryRewriteName(std::string_view program, int attempt);

// The mark that a program of the directory of `program` is being rewritten:
// ".quorvane-rewrite" there; it names the program inside. One is enough for
// a run with one job, since one run at a time holds the directory. A run
// with several jobs marks each job's program in ".quorvane-rewrite-1", "-2",
// ... by `job`, and ".quorvane-rewrite" then says how many there may be.
std::string RewriteMarkerName(std::string_view program, unsigned job = 0);

// Whether `name` (without its directory part) is one of the work files above
// that a run removes or renames itself, a new backup's copy, a program's new
// text or a marker's draft: one found where no run is at work was left by a
// run that was cut short and holds nothing that is not somewhere else.
bool IsWorkFileLeftBehind(std::string_view name);

// Whether `name` (without its directory part) is a job's marker of a run of
// several jobs, ".quorvane-rewrite-1", "-2", ...
bool IsJobMarker(std::string_view name);

// The mark that earlier versions made beside each program: "REPORT.PRG.quorvane-rewrite".
std::string OldRewriteMarkerName(std::string_view program);

}  // namespace quorvane::files
