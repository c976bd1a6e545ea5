/*
 * Finds out, by inspecting and probing the file system without changing it, whether a program
 * could be backed up and rewritten, and words the refusal if not. The Before... methods run their
 * checks in a fixed order and give the first refusal, or nothing when all pass. Each refusal pairs
 * a RunError, which names the failed step, with an optional reason; RefusalWords picks between
 * that reason and the host's message. The last directory probed is remembered in the finder, so
 * its answers hold for one run through the programs. The stop for an earlier unfinished rewrite is
 * built in the same form.
 */
#include "session/rewrite_refusals.h"

#include "files/failure_texts.h"
#include "files/work_files.h"
#include "platform/path_names.h"
#include "session/file_names.h"
#include "session/quoted_name.h"

namespace quorvane::session {
namespace {

using files::FailureStep;
using platform::ChangeProbe;
using platform::EntryKind;
using platform::HostError;

// A refusal the host gave or would give at `step`, told as a refusal to
// make or open a file for writing there.
Refusal HostRefusal(const HostError& error, FailureStep step, std::string reason) {
  // The error goes in twice: its code as the location's detail, and whole as the cause, which
  // RefusalWords falls back on when `reason` is empty.
  return {files::RunError(files::TextForHostError(error, files::FileCall::OpenForWriting),
                          {step, files::DetailOf(static_cast<std::uint64_t>(error.code))}, error),
          std::move(reason)};
}

// A refusal the file services make on their own, as the host's denied access.
Refusal OwnRefusal(FailureStep step, std::string reason) {
  // Callers give a reason each time, since without one RefusalWords would show the host's access
  // message for a refusal the host never made.
  return HostRefusal(platform::AccessRefusal(), step, std::move(reason));
}

// Why an existing backup's name cannot take a new copy.
std::string WhatTheBackupIs(const platform::EntryInfo& entry) {
  // The kind is looked at before the read-only attribute, so a read-only directory is told as a
  // directory. OfBackupName has already let missing names and writable regular files pass, which
  // leaves the read-only regular file for the default.
  switch (entry.kind) {
    case EntryKind::Directory: return "a directory, not a regular file";
    case EntryKind::SymbolicLink: return "a symbolic link, not a regular file";
    case EntryKind::Other: return "a FIFO, a device or a socket, not a regular file";
    default: return "read-only";
  }
}

}  // namespace

// The most specific words come first: the reason, then the host's message for the cause, then the
// report's own text for an error without a cause.
std::string RefusalWords(const Refusal& refusal) {
  if (!refusal.reason.empty()) return refusal.reason;
  if (refusal.error.cause()) return platform::HostErrorMessage(refusal.error.cause());
  return refusal.error.text();
}

// The order decides what is reported: for a read-only program in a directory that takes no new
// files, the directory is named and the program is not looked at.
std::optional<Refusal> RefusalFinder::BeforeBackup(const std::string& program) {
  if (std::optional<Refusal> refused = OfDirectory(files::DirectoryOf(program))) return refused;
  if (std::optional<Refusal> refused = OfBackupName(BackupName(program))) return refused;
  return OfProgram(program);
}

std::optional<Refusal> RefusalFinder::BeforeRewrite(const std::string& program) {
  if (std::optional<Refusal> refused = OfDirectory(files::DirectoryOf(program))) return refused;
  return OfProgram(program);
}

std::optional<Refusal> RefusalFinder::OfProgram(const std::string& program) {
  platform::EntryInfo entry;
  // Built by hand because HostRefusal words its text as a failed open for writing, while this one
  // is a failed open for reading at the backup step. The empty reason lets the host's message
  // through.
  if (const HostError error = files_.Inspect(program, entry)) {
    // As the copy that could not open it would report it.
    return Refusal{files::RunError(files::TextForHostError(error, files::FileCall::OpenForReading),
                                   {FailureStep::BackupCopy, files::DetailOf(static_cast<std::uint64_t>(error.code))},
                                   error),
                   ""};
  }
  // Gone or something else: the copy reports it as it opens the program.
  if (entry.kind != EntryKind::RegularFile) return std::nullopt;
  // The read-only attribute holds even for root, whom the host would let write.
  if (entry.read_only) return OwnRefusal(FailureStep::OpenForWriting, "the file is read-only");
  // Asked after the read-only attribute, whose refusal has clearer words than the host's.
  if (const HostError error = files_.ProbeChange(program, ChangeProbe::kWriteFile)) {
    return HostRefusal(error, FailureStep::OpenForWriting, "");
  }
  return std::nullopt;
}

// `other_names` changes only the words, not the checks. With it, a refused replacement reads "it
// has other names, and its own cannot be given its new text: " and then the host's message;
// without it, the missing backup is given as the cause.
std::optional<Refusal> RefusalFinder::BeforeReplacing(const std::string& program, bool other_names) {
  if (const HostError error = files_.ProbeChange(program, ChangeProbe::kReplaceEntry)) {
    return HostRefusal(error, FailureStep::OpenForWriting,
                       std::string(other_names ? "it has other names, and its own"
                                               : "without a backup it is rewritten as a new file, and its name") +
                           " cannot be given its new text: " + platform::HostErrorMessage(error));
  }
  // These words leave the host's message out, but the error still travels in the report as its
  // cause.
  if (const HostError error = files_.ProbeChange(program, ChangeProbe::kKeepOwner)) {
    return HostRefusal(error, FailureStep::OpenForWriting,
                       std::string(other_names ? kOwnerNotKeptWords : kOwnerNotKeptWithoutBackupWords));
  }
  return std::nullopt;
}

// The backup's copy and the marker are new files in the program's directory.
std::optional<Refusal> RefusalFinder::OfDirectory(const std::string& directory) {
  // An empty optional equals no string, so the first call probes even for an empty directory name.
  // Only one directory is remembered: programs in a, a, b, a cost three probes, not two.
  if (probed_directory_ != directory) {
    probed_directory_ = directory;
    // Without this, a directory that passes its probe would inherit the refusal of the one before
    // it.
    directory_refusal_.reset();
    if (const HostError error = files_.ProbeChange(directory, ChangeProbe::kAddEntries)) {
      directory_refusal_ = HostRefusal(error, FailureStep::BackupCopy,
                                       "no file can be made in its directory: " + platform::HostErrorMessage(error));
    }
  }
  // A remembered refusal is given again for each further program there, even if the directory has
  // changed since the probe.
  return directory_refusal_;
}

std::optional<Refusal> RefusalFinder::OfBackupName(const std::string& backup) {
  platform::EntryInfo entry;
  // A missing backup is not an error here: it comes back as EntryKind::Missing and passes below,
  // since there is nothing to replace.
  if (const HostError error = files_.Inspect(backup, entry)) {
    return HostRefusal(error, FailureStep::BackupCopy, "");
  }
  if (entry.kind == EntryKind::Missing) return std::nullopt;
  if (entry.kind != EntryKind::RegularFile || entry.read_only) {
    return OwnRefusal(FailureStep::BackupCopy, "its backup " + QuotedName(backup) + " is " + WhatTheBackupIs(entry));
  }
  // Asked only for an existing, writable regular file. Its own attributes can allow writing while
  // the entry under its name still may not be replaced.
  if (const HostError error = files_.ProbeChange(backup, ChangeProbe::kReplaceEntry)) {
    return HostRefusal(error, FailureStep::BackupCopy,
                       "its backup " + QuotedName(backup) + " cannot be replaced: " + platform::HostErrorMessage(error));
  }
  return std::nullopt;
}

// An empty part is tested first, so DirectoryNamed is called only with a part that names
// something.
std::string UnlistedDirectoryWords(const std::string& directory_part, const platform::HostError& error) {
  return "cannot list " +
         (directory_part.empty() ? std::string("this directory") : QuotedName(platform::DirectoryNamed(directory_part))) +
         ": " + platform::HostErrorMessage(error);
}

// The detail is 0 and the RunError gets no cause, as no host call failed here; the stop line takes
// its words from the reason, which both branches set.
UnfinishedRewriteStop StopOfUnfinishedRewrite(const files::UnfinishedRewrite& found) {
  const files::FailureLocation location{FailureStep::UnfinishedRewrite, 0};
  // With no program named, the marker's own name goes into the report so that the user has
  // something to look at, and both names stay empty.
  if (found.program.empty()) {
    // Any program here may be the one: each has its original in its backup.
    return {{files::RunError(files::UnfinishedRewriteText("a program here (see " + QuotedName(found.marker) + ")",
                                                          "its backup"),
                             location),
             "an earlier run was cut short while it rewrote a program here"},
            "",
            ""};
  }
  // A marker that names its program but no backup gets the name BackupName would give, the same
  // one BeforeBackup checks.
  const std::string backup = found.backup.empty() ? BackupName(found.program) : found.backup;
  return {{files::RunError(files::UnfinishedRewriteText(QuotedName(found.program), QuotedName(backup)), location),
           "an earlier run was cut short while it rewrote it"},
          found.program,
          backup};
}

}  // namespace quorvane::session
