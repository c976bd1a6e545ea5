#include "files/backup_copy.h"

#include <memory>
#include <new>
#include <thread>
#include <optional>
#include <string>

#include "files/failure_texts.h"
#include "files/run_error.h"
#include "files/short_copy.h"
#include "files/work_files.h"

namespace quorvane::files {
namespace {

using platform::FileHandle;
using platform::HostError;
using platform::HostErrorKind;

// The PC's 4096-byte steps are no measure on today's hosts.
constexpr std::size_t kCopyStep = kBackupCopyStep;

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

// An existing destination may only be replaced when it is a writable regular
// file. `exists` tells whether there is one.
HostError RefuseDestination(platform::HostFileSystem& host, const std::string& destination, bool& exists) {
  platform::EntryInfo existing;
  if (const HostError error = host.Inspect(destination, existing)) return error;
  exists = existing.kind != platform::EntryKind::Missing;
  if (!exists) return {};
  if (existing.kind != platform::EntryKind::RegularFile || existing.read_only) {
    return platform::AccessRefusal();
  }
  return {};
}

// One copy being made: the open files and the temporary name, so that every
// way out closes and removes what it made.
class CopyInProgress {
 public:
  // A source of up to `hold_limit` bytes is read into `held`, made to fit.
  CopyInProgress(platform::HostFileSystem& host, platform::TerminationSignals* signals,
                 HostError* extended_error, std::size_t hold_limit, std::unique_ptr<char[]>& held,
                 std::size_t finish_aside_from)
      : host_(host),
        signals_(signals),
        extended_error_(extended_error),
        hold_limit_(hold_limit),
        held_buffer_(held),
        finish_aside_from_(finish_aside_from) {}
  // Whatever way the copy ends, an exception included.
  ~CopyInProgress() { Abandon(); }
  CopyInProgress(const CopyInProgress&) = delete;
  CopyInProgress& operator=(const CopyInProgress&) = delete;

  // Makes the copy; on success `temporary` names it, closed and flushed,
  // and `held` is set when the source's bytes are all in the held buffer.
  // Finishing aside, a held source's copy is left unwritten and open in
  // `left_open` instead, once the source is read, looked at and closed.
  std::int16_t Run(const std::string& source, const std::string& destination,
                   platform::FileIdentity& source_identity, platform::FileStamp& source_stamp,
                   platform::FileIdentity& copy_identity, std::string& temporary,
                   bool& destination_exists, bool& held, std::optional<FileHandle>& left_open);

 private:
  // Closes the open files and removes the temporary one.
  void Abandon();
  std::int16_t Fail(std::int16_t result, const HostError& error);
  HostError CreateTemporary(const std::string& destination, std::uint32_t permissions);
  // Copies to the end of the file; `copied` counts the bytes. `interrupted`
  // is set when a held-back signal stopped it between steps; `held` when
  // every byte copied is in the held buffer.
  HostError CopyBytes(std::uint64_t expected_size, std::uint64_t& copied, bool& interrupted, bool& held);

  platform::HostFileSystem& host_;
  platform::TerminationSignals* signals_;
  HostError* extended_error_;
  std::size_t hold_limit_;
  std::unique_ptr<char[]>& held_buffer_;
  std::size_t finish_aside_from_;
  bool aside_ = false;  // a held source's bytes are written by the finish, not as they are read
  std::optional<FileHandle> from_;
  std::optional<FileHandle> to_;
  std::string temporary_;
};

void CopyInProgress::Abandon() {
  if (to_) host_.Close(*to_);
  if (from_) host_.Close(*from_);
  if (!temporary_.empty()) host_.Remove(temporary_);
  to_.reset();
  from_.reset();
  temporary_.clear();
}

std::int16_t CopyInProgress::Fail(std::int16_t result, const HostError& error) {
  Abandon();
  StopOnDiskFault(error);
  if (extended_error_ != nullptr) *extended_error_ = error;
  return result;
}

HostError CopyInProgress::CreateTemporary(const std::string& destination,
                                          std::uint32_t permissions) {
  // A name left by a run that was killed is taken: try the next one.
  HostError error;
  for (int attempt = 1; attempt <= kWorkNameAttempts; ++attempt) {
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
// its copy takes one read; so is a file held, into a buffer it keeps, unless
// it grows past its size as it is copied (then the rest goes through a step,
// and the copy, of no one version of the file, is thrown away afterwards).
// Buffers are left unset, since zeroing a whole step for a few kilobytes
// costs more than the copy. Only a read of nothing ends the file: some file
// systems give less than asked long before it.
HostError CopyInProgress::CopyBytes(std::uint64_t expected_size, std::uint64_t& copied,
                                    bool& interrupted, bool& held) {
  copied = 0;
  interrupted = false;
  held = false;
  std::size_t held_room = 0;
  if (expected_size <= hold_limit_) {
    // In whole steps, so that the next program's buffer fits where this one's
    // was freed, however their sizes differ within a step. Without the memory
    // for it, the file is copied a step at a time as any other.
    const std::size_t wanted = static_cast<std::size_t>(expected_size) + 1 + kCopySlack;
    held_buffer_.reset(new (std::nothrow) char[(wanted + kCopyStep - 1) / kCopyStep * kCopyStep]);
    if (held_buffer_) {
      held = true;
      held_room = static_cast<std::size_t>(expected_size) + 1;
      aside_ = expected_size >= finish_aside_from_;
    }
  }
  std::unique_ptr<char[]> step_buffer;
  for (;;) {
    if (signals_ != nullptr && signals_->InterruptPending()) {
      interrupted = true;
      return {};
    }
    if (held && copied == held_room) {
      held = false;  // it grew: its bytes no longer fit
      held_buffer_.reset();
    }
    char* into = nullptr;
    std::size_t room = 0;
    if (held) {
      into = held_buffer_.get() + copied;
      room = held_room - static_cast<std::size_t>(copied);
    } else {
      room = expected_size < kCopyStep ? static_cast<std::size_t>(expected_size) + 1 : kCopyStep;
      if (!step_buffer) step_buffer.reset(new char[room]);
      into = step_buffer.get();
    }
    std::size_t got = 0;
    if (const HostError error = host_.Read(*from_, into, room, got)) return error;
    if (got == 0) return {};
    if (!(held && aside_)) {
      std::size_t written = 0;
      if (const HostError error = host_.Write(*to_, into, got, written)) return error;
      if (written != got) return HostError{HostErrorKind::NoSpace, 0};
    }
    copied += got;
    // A short read that completes the size seen at the open saves the read
    // that would find the end; a file that grew since fails the identity check.
    if (got < room && copied >= expected_size) return {};
  }
}

std::int16_t CopyInProgress::Run(const std::string& source, const std::string& destination,
                                 platform::FileIdentity& source_identity,
                                 platform::FileStamp& source_stamp,
                                 platform::FileIdentity& copy_identity, std::string& temporary,
                                 bool& destination_exists, bool& held, std::optional<FileHandle>& left_open) {
  if (const HostError error = RefuseDestination(host_, destination, destination_exists)) {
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
  // The backup belongs to whoever owns the program, as far as the host lets,
  // and lets in whom the program's access list lets in.
  if (const HostError error = host_.SetOwner(*to_, stamp)) return Fail(copy_result::kCopyFailed, error);
  if (const HostError error = host_.CopyAccessControl(*from_, *to_)) return Fail(copy_result::kCopyFailed, error);
  std::uint64_t copied = 0;
  bool interrupted = false;
  if (const HostError error = CopyBytes(before.size, copied, interrupted, held)) {
    return Fail(copy_result::kCopyFailed, error);
  }
  if (interrupted) return Fail(copy_result::kInterrupted, {});

  // A source written to while it was copied gives a copy of no version of it.
  platform::FileIdentity after;
  if (const HostError error = host_.GetIdentity(*from_, after)) {
    return Fail(copy_result::kCopyFailed, error);
  }
  if (after != before) return Fail(copy_result::kSourceChanged, {});
  // The same file, unchanged, yet not the bytes it holds: the reads lied.
  if (copied != before.size) return Fail(copy_result::kCopyFailed, HostError{HostErrorKind::IoFault, 5});

  const HostError closed_source = host_.Close(*from_);
  from_.reset();
  if (closed_source) return Fail(copy_result::kCopyFailed, closed_source);
  if (held && aside_) {
    left_open = to_;
    to_.reset();
    source_identity = before;
    source_stamp = stamp;
    temporary = temporary_;
    temporary_.clear();  // the caller's now
    return copy_result::kCopied;
  }
  // Set on the open file: closing a written file could otherwise stamp it anew.
  if (const HostError error = host_.SetModificationTime(*to_, stamp)) {
    return Fail(copy_result::kCopyFailed, error);
  }
  // A backup whose last blocks may not have reached the disk is no backup.
  if (const HostError error = host_.Flush(*to_)) return Fail(copy_result::kCopyFailed, error);
  if (const HostError error = host_.GetIdentity(*to_, copy_identity)) {
    return Fail(copy_result::kCopyFailed, error);
  }
  const HostError closed_copy = host_.Close(*to_);
  to_.reset();
  if (closed_copy) return Fail(copy_result::kCopyFailed, closed_copy);

  source_identity = before;
  source_stamp = stamp;
  temporary = temporary_;
  temporary_.clear();  // the caller's now
  return copy_result::kCopied;
}

}  // namespace

struct BackupCopy::Finishing {
  std::thread thread;
  std::int16_t result = copy_result::kCopied;
  HostError refusal;
  std::exception_ptr thrown;
};

BackupCopy::BackupCopy(platform::HostFileSystem& host, platform::TerminationSignals* signals,
                       std::size_t hold_limit, std::size_t finish_aside_from)
    : host_(host), signals_(signals), hold_limit_(hold_limit), finish_aside_from_(finish_aside_from) {}

BackupCopy::~BackupCopy() {
  try {
    Settle();
  } catch (...) {
    // Thrown for the caller, who is gone: the copy is removed all the same.
  }
  Discard();
}

void BackupCopy::Settle() {
  if (!finishing_) return;
  finishing_->thread.join();
  const std::unique_ptr<Finishing> done = std::move(finishing_);
  finished_ = done->result;
  finish_refusal_ = done->refusal;
  if (done->thrown) {
    finished_ = copy_result::kCopyFailed;
    std::rethrow_exception(done->thrown);
  }
}

std::int16_t BackupCopy::Finish(HostError* extended_error) {
  Settle();
  if (finished_ != copy_result::kCopied && extended_error != nullptr) *extended_error = finish_refusal_;
  return finished_;
}

std::int16_t BackupCopy::FinishCopy(FileHandle copy, HostError& refusal) {
  bool open = true;
  // Whatever way it fails, a host's refusal or an exception: as a copy in progress.
  auto throw_away = [&] {
    if (open) host_.Close(copy);
    open = false;
    if (!temporary_.empty()) host_.Remove(temporary_);
    temporary_.clear();
  };
  auto fail = [&](const HostError& error) {
    throw_away();
    StopOnDiskFault(error);
    refusal = error;
    return copy_result::kCopyFailed;
  };
  try {
    if (!held_->empty()) {
      std::size_t written = 0;
      if (const HostError error = host_.Write(copy, held_->data(), held_->size(), written)) return fail(error);
      if (written != held_->size()) return fail(HostError{HostErrorKind::NoSpace, 0});
    }
    if (const HostError error = host_.SetModificationTime(copy, source_stamp_)) return fail(error);
    if (const HostError error = host_.Flush(copy)) return fail(error);
    if (const HostError error = host_.GetIdentity(copy, copy_identity_)) return fail(error);
    const HostError closed = host_.Close(copy);
    open = false;
    if (closed) return fail(closed);
  } catch (const RunError&) {
    throw;  // a disk fault, after the copy was thrown away
  } catch (...) {
    throw_away();
    throw;
  }
  return copy_result::kCopied;
}

std::int16_t BackupCopy::Make(const std::string& source, const std::string& destination,
                              HostError* extended_error) {
  Discard();
  if (extended_error != nullptr) *extended_error = {};
  destination_ = destination;
  held_.reset();
  finished_ = copy_result::kCopied;
  finish_refusal_ = {};
  std::optional<FileHandle> left_open;
  bool held = false;
  std::int16_t result = 0;
  {
    CopyInProgress copy(host_, signals_, extended_error, hold_limit_, held_buffer_, finish_aside_from_);
    result = copy.Run(source, destination, source_identity_, source_stamp_, copy_identity_, temporary_,
                      destination_existed_, held, left_open);
  }
  if (result == copy_result::kCopied && held) {
    held_ = std::string_view(held_buffer_.get(), static_cast<std::size_t>(source_identity_.size));
  } else {
    held_buffer_.reset();
  }
  if (left_open) {
    auto finishing = std::make_unique<Finishing>();
    Finishing& state = *finishing;
    const FileHandle copy = *left_open;
    try {
      state.thread = std::thread([this, &state, copy] {
        try {
          state.result = FinishCopy(copy, state.refusal);
        } catch (...) {
          state.thrown = std::current_exception();
        }
      });
    } catch (...) {
      // No thread to be had: finished here.
      finished_ = FinishCopy(copy, finish_refusal_);
      return result;
    }
    finishing_ = std::move(finishing);
  }
  return result;
}

std::int16_t BackupCopy::PutInPlace(HostError* extended_error) {
  Settle();
  if (finished_ != copy_result::kCopied) {
    if (extended_error != nullptr) *extended_error = finish_refusal_;
    return finished_;
  }
  auto fail = [&](const HostError& error) {
    Discard();
    StopOnDiskFault(error);
    if (extended_error != nullptr) *extended_error = error;
    return copy_result::kCopyFailed;
  };
  // The destination was refused at the start unless it was a writable
  // regular file; the rename replaces whatever entry stands there now (a
  // link is replaced, never followed), and fails for a directory.
  if (const HostError error = host_.Rename(temporary_, destination_)) return fail(error);
  temporary_.clear();
  return copy_result::kCopied;
}

platform::HostError BackupCopy::Discard() {
  Settle();
  if (temporary_.empty()) return {};
  const HostError error = host_.Remove(temporary_);
  temporary_.clear();
  return error;
}

bool BackupCopy::DestinationExists(platform::FileIdentity* identity) {
  Settle();
  if (!destination_existed_) return false;
  if (identity == nullptr) return true;
  auto stop = [](const HostError& error) {
    StopOnDiskFault(error);
    throw RunError(TextForHostError(error, FileCall::OpenForReading),
                   {FailureStep::BackupCopy, DetailOf(error.code)}, error);
  };
  *identity = {};
  FileHandle handle;
  if (const HostError error = host_.OpenForReading(destination_, handle)) {
    // Gone, or replaced by something else since the copy began.
    if (error.kind == HostErrorKind::NotRegularFile || error.kind == HostErrorKind::NotFound) return true;
    stop(error);
  }
  HostError looked;
  try {
    looked = host_.GetIdentity(handle, *identity);
  } catch (...) {
    host_.Close(handle);
    throw;
  }
  const HostError closed = host_.Close(handle);
  if (looked) stop(looked);
  if (closed) stop(closed);
  return true;
}

std::int16_t CopyFileKeepingDate(platform::HostFileSystem& host, std::string_view source,
                                 std::string_view destination, HostError* extended_error,
                                 platform::FileIdentity* source_identity) {
  BackupCopy backup(host);
  const std::int16_t made = backup.Make(UpToNul(source), UpToNul(destination), extended_error);
  if (made != copy_result::kCopied) return made;
  const std::int16_t placed = backup.PutInPlace(extended_error);
  if (placed == copy_result::kCopied && source_identity != nullptr) {
    *source_identity = backup.source_identity();
  }
  return placed;
}

std::string_view BackupFailureText(std::int16_t result, const platform::HostError& extended_error) {
  if (result == copy_result::kSourceChanged) return failure_text::kFileChanged;
  // A source that cannot be opened fails like opening it for reading; the
  // rest like making a file to write.
  return TextForHostError(extended_error, result > 0 ? FileCall::OpenForReading
                                                     : FileCall::OpenForWriting);
}

}  // namespace quorvane::files
