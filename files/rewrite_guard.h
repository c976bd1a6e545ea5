#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/host_file_system.h"

namespace quorvane::files {

// What keeps a rewrite from losing text when it fails or is cut short.
//
// Before a program's text is cut, a marker file is made beside it and the
// directory is flushed, which also puts the program's freshly renamed backup
// on the disk. The marker goes once the rewritten file is flushed and closed,
// or once a failed rewrite has put the original back. So a marker left over
// means a run was killed, lost its power, or could not put a file back: the
// program may be half written, and its original is in its backup.

// Makes the marker of `source`, whose original is in `backup`, and puts it
// and every entry of the directory on the disk. Stops the run (RunError) when
// it cannot, before anything is cut; a half-made marker is removed.
// With several jobs, `job` (from 1) is the one at work on `source`: each job
// has a marker of its own.
void MarkRewriteBegun(platform::HostFileSystem& host, const std::string& source,
                      const std::string& backup, unsigned job = 0);

// Removes the marker of `source`. Stops the run when it cannot.
void MarkRewriteDone(platform::HostFileSystem& host, const std::string& source, unsigned job = 0);

// Before the first job's marker in the directory of `program`: the
// directory's own marker, which says that up to `jobs` jobs' markers may be
// beside it, made and flushed as MarkRewriteBegun does, so that a job's
// marker is never on the disk without it. Stops the run when it cannot.
void MarkJobsAtWork(platform::HostFileSystem& host, const std::string& program, unsigned jobs);

// Removes that marker, once no job's marker is left. Stops the run when it cannot.
void MarkJobsDone(platform::HostFileSystem& host, const std::string& program);

// A marker left by an earlier run: the program it names (empty when a
// power cut took its text), its backup as the marker names it (empty for a
// marker of the old form, which names neither inside), and the marker's own
// name; each with the directory part of the programs it was looked for beside.
struct UnfinishedRewrite {
  std::string program;
  std::string backup;
  std::string marker;
};

// The marker an earlier run left beside `programs` (found names of one
// directory): the directory's own, a job's that it names, or the old form
// beside one of them. A directory's marker of several jobs without any job's
// marker beside it marks nothing: none is given, and its name goes to
// `idle_marker` when given. `job_markers` are the jobs' markers a listing of
// the directory met (DirectorySearch): one of them marks its program even
// without the directory's marker, which a user or an earlier version may
// have removed. Stops the run when the directory cannot tell.
std::optional<UnfinishedRewrite> FindUnfinishedRewrite(platform::HostFileSystem& host,
                                                       const std::vector<std::string>& programs,
                                                       std::string* idle_marker = nullptr,
                                                       const std::vector<std::string>& job_markers = {});

// Puts the bytes of `backup` back into `target` and gives it the backup's
// time of last change, after a rewrite that failed once its text was cut.
// `target` must still be the file `target_file` names (it is never created
// or replaced); every byte of the backup must come back (a short read is no
// end), and the result is flushed to the disk. Gives whether it worked;
// never stops the run itself, since it runs on the way to a report.
bool RestoreFromBackup(platform::HostFileSystem& host, const std::string& backup,
                       const std::string& target, const platform::FileIdentity& target_file);

}  // namespace quorvane::files
