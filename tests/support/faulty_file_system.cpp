#include "support/faulty_file_system.h"

namespace quorvane::testing {

using platform::FileHandle;
using platform::HostError;

HostError FaultyFileSystem::ListDirectory(const std::string& directory,
                                          std::vector<platform::DirectoryEntry>& entries) {
  if (++list_calls_ == list_fault.on_call) return list_fault.error;
  return real_.ListDirectory(directory, entries);
}

HostError FaultyFileSystem::OpenForReading(const std::string& name, FileHandle& handle) {
  if (++open_read_calls_ == open_read_fault.on_call) return open_read_fault.error;
  const HostError error = real_.OpenForReading(name, handle);
  if (!error) ++open_handles;
  return error;
}

HostError FaultyFileSystem::OpenForWriting(const std::string& name, FileHandle& handle) {
  const HostError error = real_.OpenForWriting(name, handle);
  if (!error) ++open_handles;
  return error;
}

HostError FaultyFileSystem::CreateTruncated(const std::string& name, std::uint32_t permissions,
                                            FileHandle& handle) {
  const HostError error = real_.CreateTruncated(name, permissions, handle);
  if (!error) ++open_handles;
  return error;
}

HostError FaultyFileSystem::Read(FileHandle handle, char* buffer, std::size_t size,
                                 std::size_t& got) {
  if (++read_calls_ == read_fault.on_call) return read_fault.error;
  const HostError error = real_.Read(handle, buffer, size, got);
  if (!error) reads.push_back(got);
  return error;
}

HostError FaultyFileSystem::Write(FileHandle handle, const char* data, std::size_t size,
                                  std::size_t& written) {
  writes.push_back(size);
  if (++write_calls_ == write_fault.on_call) {
    if (!write_fault.short_write) return write_fault.error;
    return real_.Write(handle, data, size / 2, written);
  }
  return real_.Write(handle, data, size, written);
}

HostError FaultyFileSystem::CutToEmpty(FileHandle handle) {
  if (++cut_calls_ == cut_fault.on_call) return cut_fault.error;
  return real_.CutToEmpty(handle);
}

HostError FaultyFileSystem::GetStamp(FileHandle handle, platform::FileStamp& stamp) {
  return real_.GetStamp(handle, stamp);
}

HostError FaultyFileSystem::SetModificationTime(FileHandle handle,
                                                const platform::FileStamp& stamp) {
  return real_.SetModificationTime(handle, stamp);
}

HostError FaultyFileSystem::Close(FileHandle handle) {
  --open_handles;
  return real_.Close(handle);
}

}  // namespace quorvane::testing
