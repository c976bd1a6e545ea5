#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include "platform/host_file_system.h"

namespace quorvane::platform::posix {

class PosixFileSystem final : public HostFileSystem {
 public:
  HostError ListDirectory(const std::string& directory,
                          std::vector<DirectoryEntry>& entries) override;
  HostError Inspect(const std::string& name, EntryInfo& info) override;
  HostError ProbeChange(const std::string& name, ChangeProbe probe) override;
  HostError OpenForReading(const std::string& name, FileHandle& handle) override;
  HostError OpenForWriting(const std::string& name, FileHandle& handle) override;
  HostError CreateExclusive(const std::string& name, std::uint32_t permissions,
                            FileHandle& handle) override;
  HostError Read(FileHandle handle, char* buffer, std::size_t size, std::size_t& got) override;
  HostError Write(FileHandle handle, const char* data, std::size_t size,
                  std::size_t& written) override;
  HostError CutToEmpty(FileHandle handle) override;
  HostError GetStamp(FileHandle handle, FileStamp& stamp) override;
  HostError SetModificationTime(FileHandle handle, const FileStamp& stamp) override;
  HostError GetIdentity(FileHandle handle, FileIdentity& identity) override;
  HostError SetOwner(FileHandle handle, const FileStamp& stamp) override;
  HostError Flush(FileHandle handle) override;
  HostError Close(FileHandle handle) override;
  HostError Rename(const std::string& from, const std::string& to) override;
  HostError Remove(const std::string& name) override;
  HostError FlushDirectory(const std::string& directory) override;
  HostError LockDirectory(const std::string& directory, FileHandle& lock, bool& held) override;
  void ReleaseDirectory(FileHandle lock) override;

 private:
  HostError Opened(HostError error, FileHandle handle);
  HostError StatOf(FileHandle handle, struct stat& info);
  void Touched(FileHandle handle) {
    if (handle.value == opened_fd_) opened_fd_ = -1;
  }

  // The file last opened by OpenForReading or OpenForWriting, and its look
  // then: until anything else is done with it.
  int opened_fd_ = -1;
  struct stat opened_info_ {};
  // Who runs the program: a file made by it already has this owner and group.
  uid_t effective_user_ = geteuid();
  gid_t effective_group_ = getegid();
  // The directory whose lock is held, open: its flushes need no open of their own.
  std::string locked_directory_;
  int locked_fd_ = -1;
};

}  // namespace quorvane::platform::posix
