#include "files/rewrite_guard.h"

#include <array>

#include "files/failure_texts.h"
#include "files/run_error.h"
#include "files/work_files.h"
#include "platform/path_names.h"

namespace quorvane::files {
namespace {

using platform::FileHandle;
using platform::HostError;

constexpr std::uint32_t kMarkerPermissions = 0644;
constexpr std::size_t kRestoreStep = 65536;

[[noreturn]] void StopMarking(const HostError& error) {
  throw RunError(TextForHostError(error, FileCall::OpenForWriting),
                 {FailureStep::MarkRewrite, DetailOf(error.code)}, error);
}

// A name in the marker, with its length first, so that any byte of it
// (a newline too) reads back as it was.
constexpr std::string_view kProgramField = "program (";
constexpr std::string_view kBackupField = "backup (";
constexpr std::string_view kJobsField = "jobs (";
constexpr std::string_view kFieldEnd = " bytes): ";

std::string NamedField(std::string_view field, const std::string& name) {
  return std::string(field) + std::to_string(name.size()) + std::string(kFieldEnd) + name + "\n";
}

// Reads a field that NamedField wrote, from `at` on; empty when there is none.
std::optional<std::string> ReadField(std::string_view text, std::string_view field, std::size_t& at) {
  if (text.substr(at, field.size()) != field) return std::nullopt;
  std::size_t position = at + field.size();
  std::size_t length = 0;
  const std::size_t digits_start = position;
  while (position < text.size() && text[position] >= '0' && text[position] <= '9' &&
         position - digits_start < 9) {
    length = length * 10 + static_cast<std::size_t>(text[position] - '0');
    ++position;
  }
  if (position == digits_start || text.substr(position, kFieldEnd.size()) != kFieldEnd) return std::nullopt;
  position += kFieldEnd.size();
  if (text.size() - position < length + 1 || text[position + length] != '\n') return std::nullopt;
  at = position + length + 1;
  return std::string(text.substr(position, length));
}

// What a user who finds the marker needs to know, and the names for the next run.
std::string MarkerNote(const std::string& source, const std::string& backup) {
  return "Quorvane was rewriting the program named below when it stopped, so it may be cut short.\n"
         "Its original text is in the backup named below. Check the program; if it is\n"
         "incomplete, copy the backup over it. Then remove this file.\n" +
         NamedField(kProgramField, source) + NamedField(kBackupField, backup);
}

// The directory's marker while several jobs rewrite its programs.
std::string JobsMarkerNote(unsigned jobs) {
  return "Quorvane was rewriting programs of this directory with several jobs when it stopped.\n"
         "The program each job was rewriting is named in .quorvane-rewrite-1, -2 and so on beside\n"
         "this file; where none of them is left, nothing was cut short. Deal with those first\n"
         "(each says how), then remove this file.\n" +
         NamedField(kJobsField, std::to_string(jobs));
}

// What a marker says: the names it holds, or the number of jobs whose
// markers may be beside it; neither when it cannot tell.
struct MarkerText {
  UnfinishedRewrite found;
  unsigned jobs = 0;
};

MarkerText ReadMarker(platform::HostFileSystem& host, const std::string& marker) {
  MarkerText said{{"", "", marker}};
  UnfinishedRewrite& found = said.found;
  FileHandle handle;
  if (host.OpenForReading(marker, handle)) return said;
  std::string text;
  std::array<char, 4096> buffer;
  for (;;) {
    std::size_t got = 0;
    if (host.Read(handle, buffer.data(), buffer.size(), got) || got == 0) break;
    text.append(buffer.data(), got);
    if (text.size() > 65536) break;  // no marker of ours is that long
  }
  host.Close(handle);
  if (const std::size_t jobs_field = text.find(kJobsField); jobs_field != std::string::npos) {
    std::size_t at = jobs_field;
    const std::optional<std::string> jobs = ReadField(text, kJobsField, at);
    unsigned count = 0;
    for (const char digit : jobs.value_or("")) {
      if (digit < '0' || digit > '9' || count > 100000) return said;
      count = count * 10 + static_cast<unsigned>(digit - '0');
    }
    // No run takes more jobs than that: a marker that says more is not ours to read.
    said.jobs = jobs && !jobs->empty() && count <= kMostJobs ? count : 0;
    if (said.jobs > 0) return said;
  }
  const std::size_t fields = text.find(kProgramField);
  if (fields == std::string::npos) return said;
  std::size_t at = fields;
  const std::optional<std::string> program = ReadField(text, kProgramField, at);
  if (!program) return said;
  const std::optional<std::string> backup = ReadField(text, kBackupField, at);
  found.program = *program;
  found.backup = backup.value_or("");
  return said;
}

bool EntryExists(platform::HostFileSystem& host, const std::string& name) {
  platform::EntryInfo info;
  if (const HostError error = host.Inspect(name, info)) {
    throw RunError(TextForHostError(error, FileCall::OpenForReading),
                   {FailureStep::UnfinishedRewrite, DetailOf(error.code)}, error);
  }
  return info.kind != platform::EntryKind::Missing;
}

HostError WriteAll(platform::HostFileSystem& host, FileHandle handle, const std::string& text) {
  std::size_t written = 0;
  if (const HostError error = host.Write(handle, text.data(), text.size(), written)) return error;
  if (written != text.size()) return HostError{platform::HostErrorKind::NoSpace, 0};
  return {};
}

// Writes `note` whole under a name of its own, then renames it to `marker`
// and flushes the directory of `beside`: a marker that exists says what it
// says, however the run ends.
void WriteMarker(platform::HostFileSystem& host, const std::string& marker, const std::string& note,
                 const std::string& beside) {
  const std::string draft = marker + "-new";
  FileHandle handle;
  HostError created = host.CreateExclusive(draft, kMarkerPermissions, handle);
  if (created.kind == platform::HostErrorKind::AlreadyExists) {
    // A killed run's draft, never renamed, marks nothing.
    if (const HostError error = host.Remove(draft)) StopMarking(error);
    created = host.CreateExclusive(draft, kMarkerPermissions, handle);
  }
  if (created) StopMarking(created);
  bool open = true;
  bool renamed = false;
  try {
    // Not flushed: after a power cut the name may outlast the text, and the
    // next run stops all the same, only without the program's name.
    HostError error = WriteAll(host, handle, note);
    open = false;
    if (const HostError closed = host.Close(handle); !error) error = closed;
    if (!error) error = host.Rename(draft, marker);
    renamed = !error;
    if (!error) error = host.FlushDirectory(DirectoryOf(beside));
    if (error) StopMarking(error);
  } catch (...) {
    if (open) host.Close(handle);
    host.Remove(renamed ? marker : draft);
    throw;
  }
}

}  // namespace

void MarkRewriteBegun(platform::HostFileSystem& host, const std::string& source,
                      const std::string& backup, unsigned job) {
  // The names as the directory holds them, so the marker reads the same
  // whatever directory the run was started in.
  WriteMarker(host, RewriteMarkerName(source, job),
              MarkerNote(source.substr(platform::DirectoryPartLength(source)),
                         backup.substr(platform::DirectoryPartLength(backup))),
              source);
}

void MarkRewriteDone(platform::HostFileSystem& host, const std::string& source, unsigned job) {
  if (const HostError error = host.Remove(RewriteMarkerName(source, job))) StopMarking(error);
}

void MarkJobsAtWork(platform::HostFileSystem& host, const std::string& program, unsigned jobs) {
  WriteMarker(host, RewriteMarkerName(program), JobsMarkerNote(jobs), program);
}

void MarkJobsDone(platform::HostFileSystem& host, const std::string& program) {
  MarkRewriteDone(host, program);
}

namespace {

// What `found` names, with the directory part of the run's names: names in a
// marker are of its directory.
UnfinishedRewrite InDirectoryOf(UnfinishedRewrite found, const std::string& marker) {
  const std::string directory_part = marker.substr(0, platform::DirectoryPartLength(marker));
  if (!found.program.empty()) found.program.insert(0, directory_part);
  if (!found.backup.empty()) found.backup.insert(0, directory_part);
  return found;
}

// The first of the jobs' markers met that is still there.
std::optional<UnfinishedRewrite> FirstJobMarker(platform::HostFileSystem& host,
                                                const std::vector<std::string>& job_markers) {
  for (const std::string& job_marker : job_markers) {
    if (EntryExists(host, job_marker)) return InDirectoryOf(ReadMarker(host, job_marker).found, job_marker);
  }
  return std::nullopt;
}

}  // namespace

std::optional<UnfinishedRewrite> FindUnfinishedRewrite(platform::HostFileSystem& host,
                                                       const std::vector<std::string>& programs,
                                                       std::string* idle_marker,
                                                       const std::vector<std::string>& job_markers) {
  if (programs.empty()) return std::nullopt;
  const std::string marker = RewriteMarkerName(programs.front());
  if (EntryExists(host, marker)) {
    MarkerText said = ReadMarker(host, marker);
    // A run of several jobs: the first job's marker left says which program.
    for (unsigned job = 1; job <= said.jobs && said.jobs > 0; ++job) {
      const std::string job_marker = RewriteMarkerName(programs.front(), job);
      if (!EntryExists(host, job_marker)) continue;
      said = ReadMarker(host, job_marker);
      said.jobs = 0;
      break;
    }
    if (said.jobs > 0) {
      // None of its jobs' markers is left; one of a run of more jobs before it may be.
      if (std::optional<UnfinishedRewrite> found = FirstJobMarker(host, job_markers)) return found;
      if (idle_marker != nullptr) *idle_marker = marker;
      return std::nullopt;
    }
    return InDirectoryOf(said.found, marker);
  }
  if (std::optional<UnfinishedRewrite> found = FirstJobMarker(host, job_markers)) return found;
  // Names of up to 255 bytes: no host took longer ones, so earlier versions
  // never made a marker past that.
  constexpr std::size_t kLongestName = 255;
  for (const std::string& program : programs) {
    const std::string old_marker = OldRewriteMarkerName(program);
    if (old_marker.size() - platform::DirectoryPartLength(old_marker) > kLongestName) continue;
    if (EntryExists(host, old_marker)) return UnfinishedRewrite{program, "", old_marker};
  }
  return std::nullopt;
}

bool RestoreFromBackup(platform::HostFileSystem& host, const std::string& backup,
                       const std::string& target, const platform::FileIdentity& target_file) {
  FileHandle from;
  if (host.OpenForReading(backup, from)) return false;
  FileHandle to;
  if (host.OpenForWriting(target, to)) {
    host.Close(from);
    return false;
  }
  auto copy = [&]() -> bool {
    platform::FileIdentity identity;
    if (host.GetIdentity(to, identity) || !identity.SameFileAs(target_file)) return false;
    platform::FileStamp stamp;
    platform::FileIdentity backup_file;
    if (host.GetStamp(from, stamp) || host.GetIdentity(from, backup_file) || host.CutToEmpty(to)) {
      return false;
    }
    std::array<char, kRestoreStep> buffer;
    std::uint64_t copied = 0;
    for (;;) {
      std::size_t got = 0;
      if (host.Read(from, buffer.data(), buffer.size(), got)) return false;
      if (got == 0) break;
      std::size_t written = 0;
      if (host.Write(to, buffer.data(), got, written) || written != got) return false;
      copied += got;
    }
    // A backup that gave fewer or more bytes than it holds put back no original.
    if (copied != backup_file.size) return false;
    return !host.SetModificationTime(to, stamp) && !host.Flush(to);
  };
  const bool restored = copy();
  host.Close(from);
  return !host.Close(to) && restored;
}

}  // namespace quorvane::files
