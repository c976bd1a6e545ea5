#include "files/rewrite_guard.h"

#include <array>

#include "files/failure_texts.h"
#include "files/run_error.h"
#include "files/work_files.h"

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

// What a user who finds the marker needs to know.
std::string MarkerNote(const std::string& source, const std::string& backup) {
  return "Quorvane was rewriting " + source + " when it stopped, so " + source +
         " may be cut short.\nIts original text is in " + backup + ".\nCheck " + source +
         "; if it is incomplete, copy " + backup + " over it. Then remove this file.\n";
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
  const std::string note = MarkerNote(source, backup);
  FileHandle handle;
  if (const HostError error = host.CreateExclusive(marker, kMarkerPermissions, handle)) {
    StopMarking(error);
  }
  bool open = true;
  try {
    // The note is for the user; the marker's existence is what counts, so
    // its text needs no flush of its own.
    HostError error = WriteAll(host, handle, note);
    open = false;
    if (const HostError closed = host.Close(handle); !error) error = closed;
    if (!error) error = host.FlushDirectory(DirectoryOf(source));
    if (error) StopMarking(error);
  } catch (...) {
    if (open) host.Close(handle);
    host.Remove(marker);
    throw;
  }
}

void MarkRewriteDone(platform::HostFileSystem& host, const std::string& source) {
  if (const HostError error = host.Remove(RewriteMarkerName(source))) StopMarking(error);
}

bool RewriteMarked(platform::HostFileSystem& host, const std::string& source) {
  platform::EntryInfo info;
  if (const HostError error = host.Inspect(RewriteMarkerName(source), info)) {
    throw RunError(TextForHostError(error, FileCall::OpenForReading),
                   {FailureStep::UnfinishedRewrite, DetailOf(error.code)}, error);
  }
  return info.kind != platform::EntryKind::Missing;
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
    if (host.GetStamp(from, stamp) || host.CutToEmpty(to)) return false;
    std::array<char, kRestoreStep> buffer;
    for (;;) {
      std::size_t got = 0;
      if (host.Read(from, buffer.data(), buffer.size(), got)) return false;
      if (got == 0) break;
      std::size_t written = 0;
      if (host.Write(to, buffer.data(), got, written) || written != got) return false;
    }
    return !host.SetModificationTime(to, stamp) && !host.Flush(to);
  };
  const bool restored = copy();
  host.Close(from);
  return !host.Close(to) && restored;
}

}  // namespace quorvane::files
