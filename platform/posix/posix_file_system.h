#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/host_file_system.h"

namespace quorvane::platform::posix {

// Names are reached by descriptor: a name in the directory held by
// EnterDirectory through that directory's descriptor (the *at() calls), any
// other name whole when it is shorter than PATH_MAX, and a longer one through
// its directory opened a piece of the path at a time. Several threads may
// call it at once, each with files of its own, once the directory is
// entered and its lock taken (those are the run's, between its jobs).
class PosixFileSystem final : public HostFileSystem {
 public:
  PosixFileSystem() = default;
  ~PosixFileSystem() override;
  PosixFileSystem(const PosixFileSystem&) = delete;
  PosixFileSystem& operator=(const PosixFileSystem&) = delete;

  HostError EnterDirectory(const std::string& directory_part, bool found_in_tree) override;
  void LeaveDirectory() override;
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
  HostError CopyAccessControl(FileHandle from, FileHandle to) override;
  HostError Flush(FileHandle handle) override;
  HostError Close(FileHandle handle) override;
  HostError Rename(const std::string& from, const std::string& to) override;
  HostError Remove(const std::string& name) override;
  HostError FlushDirectory(const std::string& directory) override;
  HostError LockDirectory(const std::string& directory, FileHandle& lock, bool& held) override;
  void ReleaseDirectory(FileHandle lock) override;

 private:
  // Where a name's last step is looked up: a directory's descriptor (or
  // AT_FDCWD) and the step, the descriptor closed with it when opened for it.
  struct Located {
    int directory = AT_FDCWD;
    std::string leaf;
    int owned = -1;
    Located() = default;
    Located(const Located&) = delete;
    Located& operator=(const Located&) = delete;
    ~Located() {
      if (owned >= 0) close(owned);
    }
  };
  HostError Locate(const std::string& name, Located& located) const;
  // A new descriptor of `directory` open for reading its entries.
  HostError OpenDirectory(const std::string& directory, int& fd) const;

  HostError OpenChecked(const std::string& name, int flags, bool for_writing, FileHandle& handle,
                        struct stat& info);
  HostError Opened(HostError error, FileHandle handle);
  HostError StatOf(FileHandle handle, struct stat& info);
  // Anything done with a file but a look at it: the look taken at its open no longer answers.
  static void Touched(FileHandle handle);

  // Who runs the program: only root may give a file away.
  uid_t effective_user_ = geteuid();
  // The directory held by EnterDirectory, and its directory part and name.
  int held_fd_ = -1;
  std::string held_part_;
  std::string held_name_;
  // The directory whose lock is held, open: its flushes need no open of their own.
  std::string locked_directory_;
  int locked_fd_ = -1;
};

}  // namespace quorvane::platform::posix
