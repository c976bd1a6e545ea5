/*
 * Stands between the code under test and the host's real file calls, passing each call on unless a
 * fault is due. A call with a hook runs the hook first, then counts itself and compares the count
 * with its fault, and only then reaches the real file system. The counts run for the life of the
 * object and are not reset, so a fault's number refers to all calls of that kind since it was
 * made. Opens and closes keep a running number of open handles, by which a test can see a leak.
 */
#include "support/faulty_file_system.h"

namespace quorvane::testing {

using platform::FileHandle;
using platform::HostError;

HostError FaultyFileSystem::EnterDirectory(const std::string& directory_part, bool found_in_tree) {
  Before("EnterDirectory", directory_part);
  return real_->EnterDirectory(directory_part, found_in_tree);
}

// The count starts at 0 and is raised before the comparison, so a fault left at 0 never matches.
// With on_call = 2 the first listing is real, the second fails with `entries` untouched, and the
// third is real again.
HostError FaultyFileSystem::ListDirectory(const std::string& directory,
                                          std::vector<platform::DirectoryEntry>& entries) {
  Before("ListDirectory", directory);
  if (++list_calls_ == list_fault.on_call) return list_fault.error;
  return real_->ListDirectory(directory, entries);
}

// The hook comes first, so the probe already meets whatever the hook did to the file.
HostError FaultyFileSystem::ProbeChange(const std::string& name, platform::ChangeProbe probe) {
  Before("ProbeChange", name);
  return real_->ProbeChange(name, probe);
}

HostError FaultyFileSystem::Inspect(const std::string& name, platform::EntryInfo& info) {
  Before("Inspect", name);
  return real_->Inspect(name, info);
}

HostError FaultyFileSystem::OpenForReading(const std::string& name, FileHandle& handle) {
  Before("OpenForReading", name);
  // A failed open does not reach the host: `handle` is not set and open_handles does not rise, so
  // the caller has nothing to close.
  if (++open_read_calls_ == open_read_fault.on_call) return open_read_fault.error;
  const HostError error = real_->OpenForReading(name, handle);
  if (!error) ++open_handles;
  return error;
}

HostError FaultyFileSystem::OpenForWriting(const std::string& name, FileHandle& handle) {
  Before("OpenForWriting", name);
  const HostError error = real_->OpenForWriting(name, handle);
  if (!error) ++open_handles;
  return error;
}

HostError FaultyFileSystem::CreateExclusive(const std::string& name, std::uint32_t permissions,
                                            FileHandle& handle) {
  Before("CreateExclusive", name);
  const HostError error = real_->CreateExclusive(name, permissions, handle);
  // A new file's handle counts like any other and is given back through Close.
  if (!error) ++open_handles;
  return error;
}

HostError FaultyFileSystem::Read(FileHandle handle, char* buffer, std::size_t size,
                                 std::size_t& got) {
  if (++read_calls_ == read_fault.on_call) return read_fault.error;
  const HostError error = real_->Read(handle, buffer, size, got);
  // Only reads that succeed are recorded, with the bytes they gave and not the bytes asked for.
  if (!error) reads.push_back(got);
  // The buffer is already filled here, so a change the hook makes to the file can show only in
  // later reads.
  if (!error && after_read) after_read();
  return error;
}

HostError FaultyFileSystem::Write(FileHandle handle, const char* data, std::size_t size,
                                  std::size_t& written) {
  // Recorded before the fault is looked at, so a failed write is in the list too. Write number n
  // is therefore always writes[n - 1].
  writes.push_back(size);
  if (++write_calls_ == write_fault.on_call) {
    if (!write_fault.short_write) return write_fault.error;
    // Half is rounded down: of 7 bytes 3 are written, of 1 byte none. The real call sets
    // `written`, so the caller can learn of the short write from that number alone. after_write
    // does not run for it.
    return real_->Write(handle, data, size / 2, written);
  }
  const HostError error = real_->Write(handle, data, size, written);
  if (!error && after_write) after_write(write_calls_);
  return error;
}

HostError FaultyFileSystem::CutToEmpty(FileHandle handle) {
  // When the fault fires, the file keeps its bytes.
  if (++cut_calls_ == cut_fault.on_call) return cut_fault.error;
  return real_->CutToEmpty(handle);
}

HostError FaultyFileSystem::GetStamp(FileHandle handle, platform::FileStamp& stamp) {
  return real_->GetStamp(handle, stamp);
}

HostError FaultyFileSystem::SetModificationTime(FileHandle handle,
                                                const platform::FileStamp& stamp) {
  return real_->SetModificationTime(handle, stamp);
}

HostError FaultyFileSystem::SetOwner(FileHandle handle, const platform::FileStamp& stamp) {
  return real_->SetOwner(handle, stamp);
}

HostError FaultyFileSystem::CopyAccessControl(FileHandle from, FileHandle to) {
  return real_->CopyAccessControl(from, to);
}

HostError FaultyFileSystem::GetIdentity(FileHandle handle, platform::FileIdentity& identity) {
  return real_->GetIdentity(handle, identity);
}

HostError FaultyFileSystem::Flush(FileHandle handle) {
  if (++flush_calls_ == flush_fault.on_call) return flush_fault.error;
  return real_->Flush(handle);
}

HostError FaultyFileSystem::Close(FileHandle handle) {
  // The handle is closed for real even when the fault is due, and it counts as closed whatever the
  // result. An injected error thus leaves no handle open on the host; it replaces the real call's
  // own result.
  --open_handles;
  const HostError error = real_->Close(handle);
  if (++close_calls_ == close_fault.on_call) return close_fault.error;
  return error;
}

HostError FaultyFileSystem::Rename(const std::string& from, const std::string& to) {
  // The hook is told the old name only; a test that cares about the new one has to know it
  // already.
  Before("Rename", from);
  return real_->Rename(from, to);
}

HostError FaultyFileSystem::Remove(const std::string& name) {
  Before("Remove", name);
  return real_->Remove(name);
}

HostError FaultyFileSystem::FlushDirectory(const std::string& directory) {
  return real_->FlushDirectory(directory);
}

// The lock is not counted in open_handles, and ReleaseDirectory takes nothing off, so a held lock
// does not look like a leaked file.
HostError FaultyFileSystem::LockDirectory(const std::string& directory, FileHandle& lock,
                                          bool& held) {
  return real_->LockDirectory(directory, lock, held);
}

void FaultyFileSystem::ReleaseDirectory(FileHandle lock) { real_->ReleaseDirectory(lock); }

}  // namespace quorvane::testing
