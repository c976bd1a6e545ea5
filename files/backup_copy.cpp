#include "files/backup_copy.h"

#include <memory>
#include <optional>
#include <string>

#include "files/failure_texts.h"
#include "files/run_error.h"
#include "files/work_files.h"

namespace quorvane::files {
namespace {

using platform::FileHandle;
using platform::HostError;
using platform::HostErrorKind;

// The PC's 4096-byte steps are no measure on today's hosts.
constexpr std::size_t kCopyStep = kBackupCopyStep;
constexpr int kTemporaryNameAttempts = 100;

std::string UpToNul(std::string_view name) { return std::string(name.substr(0, name.find('\0'))); }

std::int16_t SourceOpenResult(const HostError& error) {
  switch (error.kind) {
    case HostErrorKind::NotFound: return copy_result::kFileNotFound;
    case HostErrorKind::PathNotFound: return copy_result::kPathNotFound;
    case HostErrorKind::TooManyOpen: return copy_result::kNoHandleFree;
    case HostErrorKind::NoMemory: return copy_result::kNotEnoughMemory;
    case HostErrorKind::Locked: return copy_result::kSharingViolation;
    case HostErrorKind::NotRegularFile: return copy_result::kSourceChanged;
    default: return copy_result::kAccessDenied;
  }
}

// Runs the critical-error handler's part: a fault of the disk never comes
// back as a result.
void StopOnDiskFault(const HostError& error) {
  if (platform::IsDiskFault(error)) {
    throw RunError(TextForDiskFault(error), {FailureStep::BackupCopy, DetailOf(error.code)}, error);
  }
}

// An existing destination may only be replaced when it is a writable regular file.
HostError RefuseDestination(platform::HostFileSystem& host, const std::string& destination) {
  platform::EntryInfo existing;
  if (const HostError error = host.Inspect(destination, existing)) return error;
  if (existing.kind == platform::EntryKind::Missing) return {};
  if (existing.kind != platform::EntryKind::RegularFile || existing.read_only) {
    return platform::AccessRefusal();
  }
  return {};
}

// One copy in progress: the open files and the temporary name, so that every
// way out closes and removes what it made.
class BackupInProgress {
 public:
  BackupInProgress(platform::HostFileSystem& host, HostError* extended_error)
      : host_(host), extended_error_(extended_error) {}
  // Whatever way the copy ends, an exception included.
  ~BackupInProgress() { Abandon(); }
  BackupInProgress(const BackupInProgress&) = delete;
  BackupInProgress& operator=(const BackupInProgress&) = delete;

  std::int16_t Run(const std::string& source, const std::string& destination,
                   platform::FileIdentity* source_identity);

 private:
  // Closes the open files and removes the temporary one.
  void Abandon();
  std::int16_t Fail(std::int16_t result, const HostError& error);
  HostError CreateTemporary(const std::string& destination, std::uint32_t permissions);
  HostError CopyBytes(std::uint64_t expected_size);

  platform::HostFileSystem& host_;
  HostError* extended_error_;
  std::optional<FileHandle> from_;
  std::optional<FileHandle> to_;
  std::string temporary_;
};

void BackupInProgress::Abandon() {
  if (to_) host_.Close(*to_);
  if (from_) host_.Close(*from_);
  if (!temporary_.empty()) host_.Remove(temporary_);
  to_.reset();
  from_.reset();
  temporary_.clear();
}

std::int16_t BackupInProgress::Fail(std::int16_t result, const HostError& error) {
  Abandon();
  StopOnDiskFault(error);
  if (extended_error_ != nullptr) *extended_error_ = error;
  return result;
}

HostError BackupInProgress::CreateTemporary(const std::string& destination,
                                            std::uint32_t permissions) {
  // A name left by a run that was killed is taken: try the next one.
  HostError error;
  for (int attempt = 1; attempt <= kTemporaryNameAttempts; ++attempt) {
    const std::string name = TemporaryBackupName(destination, attempt);
    FileHandle handle;
    error = host_.CreateExclusive(name, permissions, handle);
    if (!error) {
      to_ = handle;
      temporary_ = name;
      return {};
    }
    if (error.kind != HostErrorKind::AlreadyExists) break;
  }
  return error;
}

// A small file is copied through a buffer one byte longer than the file, so
// its first read is short and ends the copy; the buffer is left unset, since
// zeroing a whole step for a few kilobytes costs more than the copy.
HostError BackupInProgress::CopyBytes(std::uint64_t expected_size) {
  const std::size_t step = expected_size < kCopyStep ? static_cast<std::size_t>(expected_size) + 1 : kCopyStep;
  const std::unique_ptr<char[]> buffer(new char[step]);
  for (;;) {
    std::size_t got = 0;
    if (const HostError error = host_.Read(*from_, buffer.get(), step, got)) return error;
    if (got == 0) return {};
    std::size_t written = 0;
    if (const HostError error = host_.Write(*to_, buffer.get(), got, written)) return error;
    if (written != got) return HostError{HostErrorKind::NoSpace, 0};
    if (got < step) return {};
  }
}

std::int16_t BackupInProgress::Run(const std::string& source, const std::string& destination,
                                   platform::FileIdentity* source_identity) {
  if (const HostError error = RefuseDestination(host_, destination)) {
    return Fail(copy_result::kCopyFailed, error);
  }

  FileHandle from;
  if (const HostError error = host_.OpenForReading(source, from)) {
    return Fail(SourceOpenResult(error), error);
  }
  from_ = from;

  platform::FileStamp stamp;
  platform::FileIdentity before;
  if (const HostError error = host_.GetStamp(*from_, stamp)) return Fail(copy_result::kCopyFailed, error);
  if (const HostError error = host_.GetIdentity(*from_, before)) {
    return Fail(copy_result::kCopyFailed, error);
  }
  if (const HostError error = CreateTemporary(destination, stamp.permissions | platform::kOwnerWriteBit)) {
    return Fail(copy_result::kCopyFailed, error);
  }
  if (const HostError error = CopyBytes(before.size)) return Fail(copy_result::kCopyFailed, error);

  // A source written to while it was copied gives a copy of no version of it.
  platform::FileIdentity after;
  if (const HostError error = host_.GetIdentity(*from_, after)) {
    return Fail(copy_result::kCopyFailed, error);
  }
  if (after != before) return Fail(copy_result::kSourceChanged, {});

  const HostError closed_source = host_.Close(*from_);
  from_.reset();
  if (closed_source) return Fail(copy_result::kCopyFailed, closed_source);
  // Set on the open file: closing a written file could otherwise stamp it anew.
  if (const HostError error = host_.SetModificationTime(*to_, stamp)) {
    return Fail(copy_result::kCopyFailed, error);
  }
  // A backup whose last blocks may not have reached the disk is no backup.
  if (const HostError error = host_.Flush(*to_)) return Fail(copy_result::kCopyFailed, error);
  const HostError closed_copy = host_.Close(*to_);
  to_.reset();
  if (closed_copy) return Fail(copy_result::kCopyFailed, closed_copy);

  if (const HostError error = host_.Rename(temporary_, destination)) {
    return Fail(copy_result::kCopyFailed, error);
  }
  temporary_.clear();
  if (source_identity != nullptr) *source_identity = before;
  return copy_result::kCopied;
}

}  // namespace

std::int16_t CopyFileKeepingDate(platform::HostFileSystem& host, std::string_view source,
                                 std::string_view destination, HostError* extended_error,
                                 platform::FileIdentity* source_identity) {
  if (extended_error != nullptr) *extended_error = {};
  BackupInProgress backup(host, extended_error);
  return backup.Run(UpToNul(source), UpToNul(destination), source_identity);
}

std::string_view BackupFailureText(std::int16_t result, const platform::HostError& extended_error) {
  if (result == copy_result::kSourceChanged) return failure_text::kFileChanged;
  // A source that cannot be opened fails like opening it for reading; the
  // rest like making a file to write.
  return TextForHostError(extended_error, result > 0 ? FileCall::OpenForReading
                                                     : FileCall::OpenForWriting);
}

}  // namespace quorvane::files
