#include "files/backup_copy.h"

#include <array>
#include <string>

#include "files/failure_texts.h"
#include "files/run_error.h"

namespace quorvane::files {
namespace {

using platform::HostError;
using platform::HostErrorKind;

constexpr std::size_t kCopyStep = 4096;

std::string UpToNul(std::string_view name) { return std::string(name.substr(0, name.find('\0'))); }

std::int16_t SourceOpenResult(const HostError& error) {
  switch (error.kind) {
    case HostErrorKind::NotFound: return copy_result::kFileNotFound;
    case HostErrorKind::PathNotFound: return copy_result::kPathNotFound;
    case HostErrorKind::TooManyOpen: return copy_result::kNoHandleFree;
    case HostErrorKind::NoMemory: return copy_result::kNotEnoughMemory;
    case HostErrorKind::Locked: return copy_result::kSharingViolation;
    default: return copy_result::kAccessDenied;
  }
}

// Runs the critical-error handler's part: a fault of the disk never comes
// back as a result.
void StopOnDiskFault(const HostError& error) {
  if (platform::IsDiskFault(error)) {
    throw RunError(TextForDiskFault(error), {FailureStep::BackupCopy, DetailOf(error.code)});
  }
}

}  // namespace

std::int16_t CopyFileKeepingDate(platform::HostFileSystem& host, std::string_view source,
                                 std::string_view destination, HostError* extended_error) {
  if (extended_error != nullptr) *extended_error = {};
  auto fail = [extended_error](std::int16_t result, const HostError& error) {
    if (extended_error != nullptr) *extended_error = error;
    return result;
  };

  platform::FileHandle from;
  if (const HostError error = host.OpenForReading(UpToNul(source), from)) {
    StopOnDiskFault(error);
    return fail(SourceOpenResult(error), error);
  }

  platform::FileStamp stamp;
  if (const HostError error = host.GetStamp(from, stamp)) {
    host.Close(from);
    StopOnDiskFault(error);
    return fail(copy_result::kCopyFailed, error);
  }

  platform::FileHandle to;
  if (const HostError error =
          host.CreateTruncated(UpToNul(destination), stamp.permissions | platform::kOwnerWriteBit, to)) {
    host.Close(from);
    StopOnDiskFault(error);
    return fail(copy_result::kCopyFailed, error);
  }

  // Closes both files, destination first, and fails the copy.
  auto abandon = [&](const HostError& error) {
    host.Close(to);
    host.Close(from);
    StopOnDiskFault(error);
    return fail(copy_result::kCopyFailed, error);
  };

  std::array<char, kCopyStep> buffer;
  for (;;) {
    std::size_t got = 0;
    if (const HostError error = host.Read(from, buffer.data(), buffer.size(), got)) {
      return abandon(error);
    }
    if (got == 0) break;
    std::size_t written = 0;
    if (const HostError error = host.Write(to, buffer.data(), got, written)) return abandon(error);
    if (written != got) return abandon(HostError{HostErrorKind::NoSpace, 0});
    if (got < buffer.size()) break;
  }

  host.Close(from);
  // Set on the open file: closing a written file could otherwise stamp it anew.
  host.SetModificationTime(to, stamp);
  // A backup whose last blocks may not have reached the disk is no backup.
  if (const HostError error = host.Close(to)) {
    StopOnDiskFault(error);
    return fail(copy_result::kCopyFailed, error);
  }
  return copy_result::kCopied;
}

}  // namespace quorvane::files

namespace quorvane::files {

std::string_view BackupFailureText(std::int16_t result, const platform::HostError& extended_error) {
  // A source that cannot be opened fails like opening it for reading; the
  // rest like making a file to write.
  return TextForHostError(extended_error, result > 0 ? FileCall::OpenForReading
                                                     : FileCall::OpenForWriting);
}

}  // namespace quorvane::files
