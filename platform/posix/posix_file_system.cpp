#include "platform/posix/posix_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/posix/posix_errors.h"

namespace quorvane::platform::posix {
namespace {

int Fd(FileHandle handle) { return static_cast<int>(handle.value); }

HostError LastError() { return ErrorFromErrno(errno); }

// ENOENT for a name whose directory is missing means "path not found".
HostError OpenError(const std::string& name) {
  HostError error = LastError();
  const auto slash = name.rfind('/');
  if (error.kind == HostErrorKind::NotFound && slash != std::string::npos && slash > 0) {
    struct stat info {};
    if (stat(name.substr(0, slash).c_str(), &info) != 0) error.kind = HostErrorKind::PathNotFound;
  }
  return error;
}

// Refuses, and closes, an open file that is not a regular file with its owner
// write bit set: the read-only attribute holds even for root.
HostError RefuseUnlessWritable(int fd) {
  struct stat info {};
  if (fstat(fd, &info) != 0) {
    HostError error = LastError();
    close(fd);
    return error;
  }
  if (!S_ISREG(info.st_mode) || (info.st_mode & S_IWUSR) == 0) {
    close(fd);
    return HostError{HostErrorKind::AccessDenied, EACCES};
  }
  return {};
}

}  // namespace

HostError PosixFileSystem::ListDirectory(const std::string& directory,
                                         std::vector<DirectoryEntry>& entries) {
  DIR* dir = opendir(directory.c_str());
  if (dir == nullptr) {
    HostError error = LastError();
    if (error.kind == HostErrorKind::NotFound) error.kind = HostErrorKind::PathNotFound;
    return error;
  }
  const int dir_fd = dirfd(dir);
  HostError result;
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(dir);
    if (entry == nullptr) {
      if (errno != 0) result = LastError();
      break;
    }
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    bool regular = entry->d_type == DT_REG;
    if (entry->d_type == DT_UNKNOWN) {
      struct stat info {};
      regular = fstatat(dir_fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISREG(info.st_mode);
    }
    entries.push_back(DirectoryEntry{entry->d_name, regular});
  }
  closedir(dir);
  return result;
}

HostError PosixFileSystem::OpenForReading(const std::string& name, FileHandle& handle) {
  const int fd = open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return OpenError(name);
  handle.value = fd;
  return {};
}

HostError PosixFileSystem::OpenForWriting(const std::string& name, FileHandle& handle) {
  const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return OpenError(name);
  if (HostError refused = RefuseUnlessWritable(fd)) return refused;
  handle.value = fd;
  return {};
}

HostError PosixFileSystem::CreateTruncated(const std::string& name, std::uint32_t permissions,
                                           FileHandle& handle) {
  // Created owner-only and widened afterwards, so the file is never readable
  // by more users than the source, not even for a moment.
  const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return OpenError(name);
  if (HostError refused = RefuseUnlessWritable(fd)) return refused;
  if (ftruncate(fd, 0) != 0 || fchmod(fd, static_cast<mode_t>(permissions & 0777)) != 0) {
    HostError error = LastError();
    close(fd);
    return error;
  }
  handle.value = fd;
  return {};
}

HostError PosixFileSystem::Read(FileHandle handle, char* buffer, std::size_t size,
                                std::size_t& got) {
  for (;;) {
    const ssize_t n = read(Fd(handle), buffer, size);
    if (n >= 0) {
      got = static_cast<std::size_t>(n);
      return {};
    }
    if (errno != EINTR) return LastError();
  }
}

HostError PosixFileSystem::Write(FileHandle handle, const char* data, std::size_t size,
                                 std::size_t& written) {
  written = 0;
  for (;;) {
    const ssize_t n = write(Fd(handle), data, size);
    if (n >= 0) {
      written = static_cast<std::size_t>(n);
      return {};
    }
    if (errno != EINTR) return LastError();
  }
}

HostError PosixFileSystem::CutToEmpty(FileHandle handle) {
  if (ftruncate(Fd(handle), 0) != 0) return LastError();
  return {};
}

HostError PosixFileSystem::GetStamp(FileHandle handle, FileStamp& stamp) {
  struct stat info {};
  if (fstat(Fd(handle), &info) != 0) return LastError();
  stamp.seconds = info.st_mtim.tv_sec;
  stamp.nanoseconds = static_cast<std::int32_t>(info.st_mtim.tv_nsec);
  stamp.permissions = info.st_mode & 07777;
  return {};
}

HostError PosixFileSystem::SetModificationTime(FileHandle handle, const FileStamp& stamp) {
  timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;  // the access time is not the program's to keep
  times[1].tv_sec = static_cast<time_t>(stamp.seconds);
  times[1].tv_nsec = stamp.nanoseconds;
  if (futimens(Fd(handle), times) != 0) return LastError();
  return {};
}

HostError PosixFileSystem::Close(FileHandle handle) {
  // After EINTR the descriptor is gone on Linux: retrying could close another file.
  if (close(Fd(handle)) != 0 && errno != EINTR) return LastError();
  return {};
}

}  // namespace quorvane::platform::posix
