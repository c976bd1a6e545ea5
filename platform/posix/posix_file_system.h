#pragma once

#include "platform/host_file_system.h"

namespace quorvane::platform::posix {

class PosixFileSystem final : public HostFileSystem {
 public:
  HostError ListDirectory(const std::string& directory,
                          std::vector<DirectoryEntry>& entries) override;
  HostError OpenForReading(const std::string& name, FileHandle& handle) override;
  HostError OpenForWriting(const std::string& name, FileHandle& handle) override;
  HostError CreateTruncated(const std::string& name, std::uint32_t permissions,
                            FileHandle& handle) override;
  HostError Read(FileHandle handle, char* buffer, std::size_t size, std::size_t& got) override;
  HostError Write(FileHandle handle, const char* data, std::size_t size,
                  std::size_t& written) override;
  HostError CutToEmpty(FileHandle handle) override;
  HostError GetStamp(FileHandle handle, FileStamp& stamp) override;
  HostError SetModificationTime(FileHandle handle, const FileStamp& stamp) override;
  HostError Close(FileHandle handle) override;
};

}  // namespace quorvane::platform::posix
