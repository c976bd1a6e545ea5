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

// The names a marker holds; none when it cannot tell them.
UnfinishedRewrite ReadMarker(platform::HostFileSystem& host, const std::string& marker) {
  UnfinishedRewrite found{"", "", marker};
  FileHandle handle;
  if (host.OpenForReading(marker, handle)) return found;
  std::string text;
  std::array<char, 4096> buffer;
  for (;;) {
    std::size_t got = 0;
    if (host.Read(handle, buffer.data(), buffer.size(), got) || got == 0) break;
    text.append(buffer.data(), got);
    if (text.size() > 65536) break;  // no marker of ours is that long
  }
  host.Close(handle);
  const std::size_t fields = text.find(kProgramField);
  if (fields == std::string::npos) return found;
  std::size_t at = fields;
  const std::optional<std::string> program = ReadField(text, kProgramField, at);
  if (!program) return found;
  const std::optional<std::string> backup = ReadField(text, kBackupField, at);
  found.program = *program;
  found.backup = backup.value_or("");
  return found;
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

}  // namespace

void MarkRewriteBegun(platform::HostFileSystem& host, const std::string& source,
                      const std::string& backup) {
  const std::string marker = RewriteMarkerName(source);
  // Written whole under a name of its own, then renamed: a marker that exists
  // names its program, however the run ends.
  const std::string draft = marker + "-new";
  // The names as the directory holds them, so the marker reads the same
  // whatever directory the run was started in.
  const std::string note = MarkerNote(source.substr(platform::DirectoryPartLength(source)),
                                      backup.substr(platform::DirectoryPartLength(backup)));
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
    if (!error) error = host.FlushDirectory(DirectoryOf(source));
    if (error) StopMarking(error);
  } catch (...) {
    if (open) host.Close(handle);
    host.Remove(renamed ? marker : draft);
    throw;
  }
}

void MarkRewriteDone(platform::HostFileSystem& host, const std::string& source) {
  if (const HostError error = host.Remove(RewriteMarkerName(source))) StopMarking(error);
}

std::optional<UnfinishedRewrite> FindUnfinishedRewrite(platform::HostFileSystem& host,
                                                       const std::vector<std::string>& programs) {
  if (programs.empty()) return std::nullopt;
  const std::string marker = RewriteMarkerName(programs.front());
  if (EntryExists(host, marker)) {
    UnfinishedRewrite found = ReadMarker(host, marker);
    // Names in the marker are of its directory; the run's have its directory part.
    const std::string directory_part = marker.substr(0, platform::DirectoryPartLength(marker));
    if (!found.program.empty()) found.program.insert(0, directory_part);
    if (!found.backup.empty()) found.backup.insert(0, directory_part);
    return found;
  }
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
