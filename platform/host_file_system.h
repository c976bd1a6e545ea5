#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/host_error.h"

namespace quorvane::platform {

// An open file of the host; what `value` holds is the host's business.
struct FileHandle {
  std::intptr_t value = -1;
};

struct DirectoryEntry {
  std::string name;
  bool is_regular_file = false;  // false for directories, symbolic links and devices
};

// Time of last change, to the host's full precision, and permission bits.
struct FileStamp {
  std::int64_t seconds = 0;
  std::int32_t nanoseconds = 0;
  std::uint32_t permissions = 0;  // POSIX-style bits; 0200 is the owner write bit
};

inline constexpr std::uint32_t kOwnerWriteBit = 0200;

// The file calls the file services make, in the host's terms. No call ever
// follows a symbolic link at the last component of a name.
class HostFileSystem {
 public:
  virtual ~HostFileSystem() = default;

  // Every entry of `directory` except "." and "..", in the host's order.
  virtual HostError ListDirectory(const std::string& directory,
                                  std::vector<DirectoryEntry>& entries) = 0;

  virtual HostError OpenForReading(const std::string& name, FileHandle& handle) = 0;

  // Opens an existing file for writing at its start without cutting it, and
  // creates it when it is missing. A file whose owner write bit is clear is
  // refused (AccessDenied), also for a user whom the host would let write.
  virtual HostError OpenForWriting(const std::string& name, FileHandle& handle) = 0;

  // Creates `name`, or cuts an existing regular file of that name to length 0,
  // and gives it exactly `permissions`. An existing file whose owner write bit
  // is clear, or that is not a regular file, is refused and left unchanged.
  virtual HostError CreateTruncated(const std::string& name, std::uint32_t permissions,
                                    FileHandle& handle) = 0;

  // Reads up to `size` bytes; `got` is 0 at the end of the file.
  virtual HostError Read(FileHandle handle, char* buffer, std::size_t size,
                         std::size_t& got) = 0;
  // Writes `size` bytes; `written` may come back smaller when the disk is full.
  virtual HostError Write(FileHandle handle, const char* data, std::size_t size,
                          std::size_t& written) = 0;
  // Cuts the file to length 0 (the file position is at its start).
  virtual HostError CutToEmpty(FileHandle handle) = 0;

  virtual HostError GetStamp(FileHandle handle, FileStamp& stamp) = 0;
  // Sets the time of last change of an open file (its permissions stay).
  virtual HostError SetModificationTime(FileHandle handle, const FileStamp& stamp) = 0;

  virtual HostError Close(FileHandle handle) = 0;
};

}  // namespace quorvane::platform
