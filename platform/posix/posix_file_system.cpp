#include "platform/posix/posix_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#if defined(__linux__)
#include <linux/fs.h>
#endif
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/posix/posix_errors.h"

namespace quorvane::platform::posix {
namespace {

int Fd(FileHandle handle) { return static_cast<int>(handle.value); }

HostError LastError() { return ErrorFromErrno(errno); }

// ENOENT for a name whose directory is missing means "path not found".
HostError OpenError(const std::string& name, HostError error) {
  const auto slash = name.rfind('/');
  if (error.kind == HostErrorKind::NotFound && slash != std::string::npos && slash > 0) {
    struct stat info {};
    if (stat(name.substr(0, slash).c_str(), &info) != 0) error.kind = HostErrorKind::PathNotFound;
  }
  return error;
}

HostError NotRegular() { return HostError{HostErrorKind::NotRegularFile, EINVAL}; }

// What an entry is, before anything opens it: a FIFO or a device is never
// opened at all, so opening cannot wait on it or set off a device's side effects.
HostError RefuseUnlessRegular(const std::string& name) {
  struct stat info {};
  if (lstat(name.c_str(), &info) != 0) return OpenError(name, LastError());
  if (!S_ISREG(info.st_mode)) return NotRegular();
  return {};
}

// Checks an open descriptor once more, since the name may have been replaced
// between the look and the open, and closes it when it is refused. The
// read-only attribute holds even for root.
HostError CheckOpened(int fd, bool for_writing, struct stat& info) {
  HostError refusal;
  if (fstat(fd, &info) != 0) {
    refusal = LastError();
  } else if (!S_ISREG(info.st_mode)) {
    refusal = NotRegular();
  } else if (for_writing && (info.st_mode & S_IWUSR) == 0) {
    refusal = HostError{HostErrorKind::AccessDenied, EACCES};
  }
  if (refusal) {
    close(fd);
    return refusal;
  }
  // Opened without waiting; reads and writes of a regular file go on as
  // usual. Linux ignores the flag for regular files: two calls a file saved.
#if !defined(__linux__)
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
#endif
  return {};
}

HostError OpenChecked(const std::string& name, int flags, bool for_writing, FileHandle& handle,
                      struct stat& info) {
  if (HostError refused = RefuseUnlessRegular(name)) return refused;
  const int fd = open(name.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    // A FIFO put in its place since the look: it has no reader to wait for.
    if (errno == ENXIO) return NotRegular();
    return OpenError(name, LastError());
  }
  if (HostError refused = CheckOpened(fd, for_writing, info)) return refused;
  handle.value = fd;
  return {};
}

// The directory a name is in, as a name to look at: "." for a bare name.
std::string DirectoryOfName(const std::string& name) {
  const auto slash = name.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : name.substr(0, slash);
}

// The immutable and append-only flags that ext4, XFS, Btrfs and tmpfs keep
// (chattr +i, +a): either refuses a write at its start and a rename over
// the entry, whoever asks. Only a regular file or a directory is opened to
// read them, so no device is woken; a file system without them refuses nothing.
HostError FlagRefusal(const std::string& name, const struct stat& info) {
#if defined(__linux__) && defined(FS_IOC_GETFLAGS)
  if (!S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) return {};
  const int fd = open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return {};  // an unreadable file meets its refusal where the run reads it
  int flags = 0;
  const bool known = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  close(fd);
  if (known && (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL)) != 0) return ErrorFromErrno(EPERM);
#else
  (void)name;
  (void)info;
#endif
  return {};
}

// In a sticky directory (/tmp, a shared drop folder) only the entry's owner,
// the directory's owner and root may rename over an entry or remove it.
HostError StickyRefusal(const std::string& name, const struct stat& info) {
  struct stat directory {};
  if (stat(DirectoryOfName(name).c_str(), &directory) != 0) return LastError();
  const uid_t user = geteuid();
  if ((directory.st_mode & S_ISVTX) != 0 && user != 0 && info.st_uid != user && directory.st_uid != user) {
    return ErrorFromErrno(EPERM);
  }
  return {};
}

}  // namespace

HostError PosixFileSystem::ProbeChange(const std::string& name, ChangeProbe probe) {
  struct stat info {};
  if (lstat(name.c_str(), &info) != 0) return errno == ENOENT ? HostError{} : LastError();
  switch (probe) {
    case ChangeProbe::kWriteFile:
      if (!S_ISREG(info.st_mode)) return {};
      // For this process's own user and groups, a read-only mount included.
      if (faccessat(AT_FDCWD, name.c_str(), W_OK, AT_EACCESS) != 0) return LastError();
      return FlagRefusal(name, info);
    case ChangeProbe::kAddEntries:
      if (!S_ISDIR(info.st_mode)) return {};
      if (faccessat(AT_FDCWD, name.c_str(), W_OK | X_OK, AT_EACCESS) != 0) return LastError();
      return FlagRefusal(name, info);
    case ChangeProbe::kReplaceEntry:
      if (const HostError refused = FlagRefusal(name, info)) return refused;
      return StickyRefusal(name, info);
  }
  return {};
}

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

HostError PosixFileSystem::Inspect(const std::string& name, EntryInfo& info) {
  struct stat status {};
  info = {};
  if (lstat(name.c_str(), &status) != 0) {
    if (errno == ENOENT) return {};
    return LastError();
  }
  if (S_ISREG(status.st_mode)) {
    info.kind = EntryKind::RegularFile;
  } else if (S_ISDIR(status.st_mode)) {
    info.kind = EntryKind::Directory;
  } else if (S_ISLNK(status.st_mode)) {
    info.kind = EntryKind::SymbolicLink;
  } else {
    info.kind = EntryKind::Other;
  }
  info.read_only = (status.st_mode & S_IWUSR) == 0;
  info.device = static_cast<std::uint64_t>(status.st_dev);
  info.file_number = static_cast<std::uint64_t>(status.st_ino);
  return {};
}

HostError PosixFileSystem::OpenForReading(const std::string& name, FileHandle& handle) {
  return Opened(OpenChecked(name, O_RDONLY, false, handle, opened_info_), handle);
}

HostError PosixFileSystem::OpenForWriting(const std::string& name, FileHandle& handle) {
  return Opened(OpenChecked(name, O_WRONLY, true, handle, opened_info_), handle);
}

// The look at a file just opened answers for its stamp and identity until
// anything else is done with it: they would be taken in the same instant.
HostError PosixFileSystem::Opened(HostError error, FileHandle handle) {
  opened_fd_ = error ? -1 : Fd(handle);
  return error;
}

HostError PosixFileSystem::StatOf(FileHandle handle, struct stat& info) {
  if (Fd(handle) == opened_fd_) {
    info = opened_info_;
    return {};
  }
  if (fstat(Fd(handle), &info) != 0) return LastError();
  return {};
}

HostError PosixFileSystem::CreateExclusive(const std::string& name, std::uint32_t permissions,
                                           FileHandle& handle) {
  // Created owner-only and widened afterwards, so the file is never readable
  // by more users than asked for, not even for a moment.
  const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return OpenError(name, LastError());
  if (fchmod(fd, static_cast<mode_t>(permissions & 0777)) != 0) {
    HostError error = LastError();
    close(fd);
    unlink(name.c_str());
    return error;
  }
  handle.value = fd;
  return {};
}

HostError PosixFileSystem::Read(FileHandle handle, char* buffer, std::size_t size,
                                std::size_t& got) {
  Touched(handle);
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
  Touched(handle);
  // A write that stops short is asked to go on, so that a full disk or a
  // file-size limit comes back as the host's own error (ENOSPC, EFBIG).
  written = 0;
  while (written < size) {
    const ssize_t n = write(Fd(handle), data + written, size - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return LastError();
    }
    if (n == 0) break;
    written += static_cast<std::size_t>(n);
  }
  return {};
}

HostError PosixFileSystem::CutToEmpty(FileHandle handle) {
  Touched(handle);
  if (ftruncate(Fd(handle), 0) != 0) return LastError();
  return {};
}

HostError PosixFileSystem::GetStamp(FileHandle handle, FileStamp& stamp) {
  struct stat info {};
  if (const HostError error = StatOf(handle, info)) return error;
  stamp.seconds = info.st_mtim.tv_sec;
  stamp.nanoseconds = static_cast<std::int32_t>(info.st_mtim.tv_nsec);
  stamp.permissions = info.st_mode & 07777;
  stamp.links = static_cast<std::uint32_t>(info.st_nlink);
  stamp.owner_user = static_cast<std::int64_t>(info.st_uid);
  stamp.owner_group = static_cast<std::int64_t>(info.st_gid);
  return {};
}

HostError PosixFileSystem::SetOwner(FileHandle handle, const FileStamp& stamp) {
  if (stamp.owner_user == FileStamp::kNoOwner || stamp.owner_group == FileStamp::kNoOwner) return {};
  Touched(handle);
  const auto user = static_cast<uid_t>(stamp.owner_user);
  const auto group = static_cast<gid_t>(stamp.owner_group);
  if (user == effective_user_ && group == effective_group_) return {};  // a file of its own already
  // Root may give the file away; another user may still give it a group it
  // belongs to. Whatever the host refuses stays as it is.
  if (fchown(Fd(handle), effective_user_ == 0 ? user : static_cast<uid_t>(-1), group) == 0) return {};
  if (errno == EPERM || errno == EINVAL || errno == EROFS) return {};
  return LastError();
}

HostError PosixFileSystem::SetModificationTime(FileHandle handle, const FileStamp& stamp) {
  Touched(handle);
  timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;  // the access time is not the program's to keep
  times[1].tv_sec = static_cast<time_t>(stamp.seconds);
  times[1].tv_nsec = stamp.nanoseconds;
  if (futimens(Fd(handle), times) != 0) return LastError();
  return {};
}

HostError PosixFileSystem::GetIdentity(FileHandle handle, FileIdentity& identity) {
  struct stat info {};
  if (const HostError error = StatOf(handle, info)) return error;
  identity.device = static_cast<std::uint64_t>(info.st_dev);
  identity.file_number = static_cast<std::uint64_t>(info.st_ino);
  identity.size = static_cast<std::uint64_t>(info.st_size);
  identity.modified_seconds = info.st_mtim.tv_sec;
  identity.modified_nanoseconds = static_cast<std::int32_t>(info.st_mtim.tv_nsec);
  return {};
}

HostError PosixFileSystem::Flush(FileHandle handle) {
  Touched(handle);
  if (fsync(Fd(handle)) != 0) return LastError();
  return {};
}

HostError PosixFileSystem::Close(FileHandle handle) {
  Touched(handle);
  // After EINTR the descriptor is gone on Linux: retrying could close another file.
  if (close(Fd(handle)) != 0 && errno != EINTR) return LastError();
  return {};
}

HostError PosixFileSystem::Rename(const std::string& from, const std::string& to) {
  if (rename(from.c_str(), to.c_str()) != 0) return LastError();
  return {};
}

HostError PosixFileSystem::Remove(const std::string& name) {
  if (unlink(name.c_str()) != 0) return LastError();
  return {};
}

HostError PosixFileSystem::FlushDirectory(const std::string& directory) {
  const bool locked = locked_fd_ >= 0 && directory == locked_directory_;
  const int fd = locked ? locked_fd_ : open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return LastError();
  HostError error;
  // Some file systems cannot flush a directory (EINVAL): their entries are as
  // safe as they get.
  if (fsync(fd) != 0 && errno != EINVAL) error = LastError();
  if (!locked) close(fd);
  return error;
}

HostError PosixFileSystem::LockDirectory(const std::string& directory, FileHandle& lock,
                                         bool& held) {
  held = false;
  const int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    // A directory that cannot be read cannot be listed either: the search
    // reports that, so the lock is left out.
    if (errno == EACCES || errno == EPERM) return {};
    return LastError();
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error_number = errno;
    close(fd);
    if (error_number == EWOULDBLOCK) return HostError{HostErrorKind::Locked, error_number};
    // No locks on this file system (ENOLCK, EOPNOTSUPP and kin): go on without.
    return {};
  }
  lock.value = fd;
  held = true;
  locked_directory_ = directory;
  locked_fd_ = fd;
  return {};
}

void PosixFileSystem::ReleaseDirectory(FileHandle lock) {
  if (Fd(lock) == locked_fd_) locked_fd_ = -1;
  close(Fd(lock));
}

}  // namespace quorvane::platform::posix
