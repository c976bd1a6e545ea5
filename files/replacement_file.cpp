#include "files/replacement_file.h"

#include "files/failure_texts.h"
#include "files/work_files.h"

namespace quorvane::files {
namespace {

using platform::FileHandle;
using platform::HostError;
using platform::HostErrorKind;

[[noreturn]] void StopChanged(FailureStep seen_at) {
  throw RunError(failure_text::kFileChanged, {FailureStep::FileChanged, static_cast<std::uint16_t>(seen_at)});
}

[[noreturn]] void Stop(const HostError& error, FileCall call, FailureStep step) {
  throw RunError(TextForHostError(error, call), {step, DetailOf(error.code)}, error);
}

// Gone, or something else in its place: not the file that was backed up.
bool IsReplaced(const HostError& error) {
  return error.kind == HostErrorKind::NotFound || error.kind == HostErrorKind::NotRegularFile;
}

// Closes a handle on every way out of a scope, unless it is let go.
class HandleGuard {
 public:
  HandleGuard(platform::HostFileSystem& host, FileHandle handle) : host_(host), handle_(handle) {}
  ~HandleGuard() {
    if (held_) host_.Close(handle_);
  }
  HandleGuard(const HandleGuard&) = delete;
  HandleGuard& operator=(const HandleGuard&) = delete;
  // Closes it now; a refusal is the caller's to report.
  HostError Close() {
    held_ = false;
    return host_.Close(handle_);
  }
  FileHandle Release() {
    held_ = false;
    return handle_;
  }
  FileHandle handle() const { return handle_; }

 private:
  platform::HostFileSystem& host_;
  FileHandle handle_;
  bool held_ = true;
};

}  // namespace

FileHandle ReplacementFile::Create(const std::string& program, const platform::FileIdentity& must_be,
                                   const platform::FileStamp& stamp) {
  Discard();
  placed_ = false;
  program_ = program;
  must_be_ = must_be;
  HandleGuard source(*host_, OpenProgram());
  try {
    // The program's own permissions: a read-only program never gets this far.
    HandleGuard made(*host_, CreateNewFile(stamp.permissions));
    const FileHandle handle = made.handle();
    auto stop = [](const HostError& error) { Stop(error, FileCall::Transfer, FailureStep::OpenForWriting); };
    if (const HostError error = host_->SetOwner(handle, stamp)) stop(error);
    // Whatever the directory gives a new file (a set-group-ID directory, its
    // group), the new file's own owner is what the rename gives the program.
    platform::FileStamp got;
    if (const HostError error = host_->GetStamp(handle, got)) stop(error);
    if (stamp.owner_user != platform::FileStamp::kNoOwner &&
        (got.owner_user != stamp.owner_user || got.owner_group != stamp.owner_group)) {
      const HostError refusal = platform::AccessRefusal();
      throw OwnerNotKept(failure_text::kAccessError, {FailureStep::OpenForWriting, DetailOf(refusal.code)},
                         refusal);
    }
    if (const HostError error = host_->CopyAccessControl(source.handle(), handle)) stop(error);
    if (const HostError error = source.Close()) stop(error);
    return made.Release();
  } catch (...) {
    if (!name_.empty()) host_->Remove(name_);
    name_.clear();
    throw;
  }
}

FileHandle ReplacementFile::OpenProgram() {
  FileHandle handle;
  if (const HostError error = host_->OpenForReading(program_, handle)) {
    if (IsReplaced(error)) StopChanged(FailureStep::OpenForWriting);
    Stop(error, FileCall::OpenForReading, FailureStep::OpenForWriting);
  }
  HandleGuard open(*host_, handle);
  platform::FileIdentity now;
  if (const HostError error = host_->GetIdentity(handle, now)) Stop(error, FileCall::Transfer, FailureStep::OpenForWriting);
  if (now != must_be_) StopChanged(FailureStep::OpenForWriting);
  return open.Release();
}

FileHandle ReplacementFile::CreateNewFile(std::uint32_t permissions) {
  HostError error;
  FileHandle handle;
  for (int attempt = 1; attempt <= kWorkNameAttempts; ++attempt) {
    const std::string name = TemporaryRewriteName(program_, attempt);
    error = host_->CreateExclusive(name, permissions, handle);
    if (!error) {
      name_ = name;
      return handle;
    }
    if (error.kind != HostErrorKind::AlreadyExists) break;  // a killed run's leftover: the next name
  }
  Stop(error, FileCall::OpenForWriting, FailureStep::OpenForWriting);
}

void ReplacementFile::PutInPlace() {
  try {
    CheckProgramUnchanged(FailureStep::CloseFile);
    if (const HostError error = host_->Rename(name_, program_)) Stop(error, FileCall::Transfer, FailureStep::CloseFile);
  } catch (...) {
    Discard();
    throw;
  }
  name_.clear();
  placed_ = true;  // the name holds the new text from here on
  if (const HostError error = host_->FlushDirectory(DirectoryOf(program_))) {
    Stop(error, FileCall::Transfer, FailureStep::CloseFile);
  }
}

// The name must still lead to the program that was read, unchanged: one
// written to while its new file was written would lose that writing.
void ReplacementFile::CheckProgramUnchanged(FailureStep seen_at) {
  FileHandle handle;
  if (const HostError error = host_->OpenForReading(program_, handle)) {
    if (IsReplaced(error)) StopChanged(seen_at);
    Stop(error, FileCall::OpenForReading, seen_at);
  }
  HandleGuard open(*host_, handle);
  platform::FileIdentity now;
  HostError error = host_->GetIdentity(handle, now);
  if (const HostError closed = open.Close(); !error) error = closed;
  if (error) Stop(error, FileCall::Transfer, seen_at);
  if (now != must_be_) StopChanged(seen_at);
}

void ReplacementFile::Discard() {
  if (name_.empty()) return;
  host_->Remove(name_);
  name_.clear();
}

}  // namespace quorvane::files
