#include "platform/posix/posix_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#if defined(__linux__)
#include <linux/fs.h>
#include <sys/xattr.h>
#endif
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include <algorithm>

#include "platform/path_names.h"
#include "platform/posix/posix_errors.h"

namespace quorvane::platform::posix {
namespace {

int Fd(FileHandle handle) { return static_cast<int>(handle.value); }

HostError LastError() { return ErrorFromErrno(errno); }

constexpr int kListFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
// A directory only passed through needs no permission to read it.
#if defined(O_PATH)
constexpr int kPassFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
constexpr int kPassFlags = kListFlags;
#endif

// Opens the directory `path` from `at`, a path of any length: whole when it
// is shorter than PATH_MAX, else a piece of whole steps shorter than that at
// a time, each from the one before. `last_flags` are the last piece's.
int OpenLongDirectory(int at, const std::string& path, int last_flags) {
  if (path.size() < PATH_MAX) return openat(at, path.c_str(), last_flags);
  std::size_t start = 0;
  int fd = at;
  if (path.front() == '/') {
    fd = open("/", kPassFlags);
    if (fd < 0) return -1;
    start = 1;
  }
  while (start < path.size()) {
    const bool last = path.size() - start < PATH_MAX;
    std::size_t end = path.size();
    if (!last) {
      end = path.rfind('/', start + PATH_MAX - 1);
      if (end == std::string::npos || end <= start) {
        if (fd != at) close(fd);
        errno = ENAMETOOLONG;  // one step longer than a whole path: no host takes it
        return -1;
      }
    }
    const int next = openat(fd, path.substr(start, end - start).c_str(), last ? last_flags : kPassFlags);
    const int error_number = errno;
    if (fd != at) close(fd);
    if (next < 0) {
      errno = error_number;
      return -1;
    }
    fd = next;
    start = end + 1;
  }
  return fd;
}

// The file last opened by OpenForReading or OpenForWriting on this thread,
// and its look then: until anything else is done with it. Per thread, since
// jobs open files side by side; a descriptor is one file for all of them.
struct OpenedLook {
  int fd = -1;
  struct stat info {};
};
thread_local OpenedLook opened_look;

HostError DirectoryError() {
  HostError error = LastError();
  if (error.kind == HostErrorKind::NotFound) error.kind = HostErrorKind::PathNotFound;
  return error;
}

HostError NotRegular() { return HostError{HostErrorKind::NotRegularFile, EINVAL}; }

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

}  // namespace

PosixFileSystem::~PosixFileSystem() { LeaveDirectory(); }

// A subdirectory of the directory held is opened from it, so a tree is
// walked by descriptor, step by step; any other directory by its path.
HostError PosixFileSystem::EnterDirectory(const std::string& directory_part, bool found_in_tree) {
  const int no_link = found_in_tree ? O_NOFOLLOW : 0;
  const std::string_view below = std::string_view(directory_part).substr(
      std::min(held_part_.size(), directory_part.size()));
  const bool one_step_below = held_fd_ >= 0 && directory_part.size() > held_part_.size() &&
                              directory_part.starts_with(held_part_) && below.find('/') + 1 == below.size() &&
                              below != "./" && below != "../";
  const std::string name = DirectoryNamed(directory_part, PathStyle::kPosix);
  const int at = one_step_below ? held_fd_ : AT_FDCWD;
  const std::string step = one_step_below ? std::string(below.substr(0, below.size() - 1)) : name;
  int fd = OpenLongDirectory(at, step, kListFlags | no_link);
  // One that cannot be listed may still be passed through to named programs.
  if (fd < 0 && errno == EACCES) fd = OpenLongDirectory(at, step, kPassFlags | no_link);
  const HostError error = fd < 0 ? DirectoryError() : HostError{};
  LeaveDirectory();
  if (error) return error;
  held_fd_ = fd;
  held_part_ = directory_part;
  held_name_ = name;
  return {};
}

void PosixFileSystem::LeaveDirectory() {
  if (held_fd_ >= 0) close(held_fd_);
  held_fd_ = -1;
  held_part_.clear();
  held_name_.clear();
}

// A name in the directory held is its last step there; a long one elsewhere
// is its last step in its directory, opened for it.
HostError PosixFileSystem::Locate(const std::string& name, Located& located) const {
  const std::size_t length = DirectoryPartLength(name, PathStyle::kPosix);
  if (held_fd_ >= 0 && length < name.size() && length == held_part_.size() &&
      name.compare(0, length, held_part_) == 0) {
    located.directory = held_fd_;
    located.leaf = name.substr(length);
    return {};
  }
  if (name.size() < PATH_MAX || length == 0 || length == name.size()) {
    located.leaf = name;
    return {};
  }
  located.owned = OpenLongDirectory(AT_FDCWD, DirectoryNamed(name.substr(0, length), PathStyle::kPosix),
                                    kPassFlags);
  if (located.owned < 0) return DirectoryError();
  located.directory = located.owned;
  located.leaf = name.substr(length);
  return {};
}

HostError PosixFileSystem::OpenDirectory(const std::string& directory, int& fd) const {
  fd = held_fd_ >= 0 && directory == held_name_ ? openat(held_fd_, ".", kListFlags)
                                                : OpenLongDirectory(AT_FDCWD, directory, kListFlags);
  if (fd < 0) return DirectoryError();
  return {};
}

namespace {

// The immutable and append-only flags that ext4, XFS, Btrfs and tmpfs keep
// (chattr +i, +a): either refuses a write at its start and a rename over
// the entry, whoever asks. Only a regular file or a directory is opened to
// read them, so no device is woken; a file system without them refuses nothing.
HostError FlagRefusal(int directory, const std::string& leaf, const struct stat& info) {
#if defined(__linux__) && defined(FS_IOC_GETFLAGS)
  if (!S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) return {};
  const int fd = openat(directory, leaf.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return {};  // an unreadable file meets its refusal where the run reads it
  int flags = 0;
  const bool known = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  close(fd);
  if (known && (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL)) != 0) return ErrorFromErrno(EPERM);
#else
  (void)directory;
  (void)leaf;
  (void)info;
#endif
  return {};
}

// In a sticky directory (/tmp, a shared drop folder) only the entry's owner,
// the directory's owner and root may rename over an entry or remove it.
// `directory` holds the entry, or is AT_FDCWD for `name` as a path.
HostError StatOfParent(int directory, const std::string& name, struct stat& parent) {
  if (directory != AT_FDCWD) {
    if (fstat(directory, &parent) != 0) return LastError();
  } else {
    const auto slash = name.rfind('/');
    const std::string path = slash == std::string::npos ? "." : slash == 0 ? "/" : name.substr(0, slash);
    if (stat(path.c_str(), &parent) != 0) return LastError();
  }
  return {};
}

HostError StickyRefusal(int directory, const std::string& name, const struct stat& info) {
  struct stat parent {};
  if (const HostError error = StatOfParent(directory, name, parent)) return error;
  const uid_t user = geteuid();
  if ((parent.st_mode & S_ISVTX) != 0 && user != 0 && info.st_uid != user && parent.st_uid != user) {
    return ErrorFromErrno(EPERM);
  }
  return {};
}

// A new file this process makes beside the entry is its own user's, with
// the directory's group where the directory has its set-group-ID bit, its
// own group otherwise. Root may give it any owner; another user only a
// group it belongs to, and only on a file of its own (see SetOwner).
HostError OwnerRefusal(int directory, const std::string& name, const struct stat& info) {
  const uid_t user = geteuid();
  if (user == 0) return {};
  if (info.st_uid != user) return AccessRefusal();
  struct stat parent {};
  if (const HostError error = StatOfParent(directory, name, parent)) return error;
  const gid_t made = (parent.st_mode & S_ISGID) != 0 ? parent.st_gid : getegid();
  if (info.st_gid == made || info.st_gid == getegid()) return {};
  const int count = getgroups(0, nullptr);
  if (count > 0) {
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    if (getgroups(count, groups.data()) >= 0 &&
        std::find(groups.begin(), groups.end(), info.st_gid) != groups.end()) {
      return {};
    }
  }
  return AccessRefusal();
}

}  // namespace

HostError PosixFileSystem::ProbeChange(const std::string& name, ChangeProbe probe) {
  // The directory held is looked at through its descriptor, as a run reaches it.
  Located located;
  if (held_fd_ >= 0 && name == held_name_) {
    located.directory = held_fd_;
    located.leaf = ".";
  } else if (const HostError error = Locate(name, located)) {
    return error.kind == HostErrorKind::PathNotFound ? HostError{} : error;
  }
  struct stat info {};
  if (fstatat(located.directory, located.leaf.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    return errno == ENOENT ? HostError{} : LastError();
  }
  switch (probe) {
    case ChangeProbe::kWriteFile:
      if (!S_ISREG(info.st_mode)) return {};
      // For this process's own user and groups, a read-only mount included.
      if (faccessat(located.directory, located.leaf.c_str(), W_OK, AT_EACCESS) != 0) return LastError();
      return FlagRefusal(located.directory, located.leaf, info);
    case ChangeProbe::kAddEntries:
      if (!S_ISDIR(info.st_mode)) return {};
      if (faccessat(located.directory, located.leaf.c_str(), W_OK | X_OK, AT_EACCESS) != 0) return LastError();
      return FlagRefusal(located.directory, located.leaf, info);
    case ChangeProbe::kReplaceEntry:
      if (const HostError refused = FlagRefusal(located.directory, located.leaf, info)) return refused;
      return StickyRefusal(located.directory, name, info);
    case ChangeProbe::kKeepOwner:
      if (!S_ISREG(info.st_mode)) return {};
      return OwnerRefusal(located.directory, name, info);
  }
  return {};
}

HostError PosixFileSystem::ListDirectory(const std::string& directory,
                                         std::vector<DirectoryEntry>& entries) {
  int fd = -1;
  if (const HostError error = OpenDirectory(directory, fd)) return error;
  DIR* dir = fdopendir(fd);
  if (dir == nullptr) {
    const HostError error = LastError();
    close(fd);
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
  Located located;
  if (const HostError error = Locate(name, located)) {
    return error.kind == HostErrorKind::PathNotFound ? HostError{} : error;
  }
  if (fstatat(located.directory, located.leaf.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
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

// ENOENT for a name whose directory is missing means "path not found"; a
// directory held or opened for the name is there.
static HostError OpenError(const std::string& name, int directory, HostError error) {
  const auto slash = name.rfind('/');
  if (error.kind == HostErrorKind::NotFound && directory == AT_FDCWD && slash != std::string::npos && slash > 0) {
    struct stat info {};
    if (stat(name.substr(0, slash).c_str(), &info) != 0) error.kind = HostErrorKind::PathNotFound;
  }
  return error;
}

// What an entry is, before anything opens it: a FIFO or a device is never
// opened at all, so opening cannot wait on it or set off a device's side
// effects. The descriptor is checked once more after the open.
HostError PosixFileSystem::OpenChecked(const std::string& name, int flags, bool for_writing,
                                       FileHandle& handle, struct stat& info) {
  Located located;
  if (const HostError error = Locate(name, located)) return error;
  const char* leaf = located.leaf.c_str();
  if (fstatat(located.directory, leaf, &info, AT_SYMLINK_NOFOLLOW) != 0) {
    return OpenError(name, located.directory, LastError());
  }
  if (!S_ISREG(info.st_mode)) return NotRegular();
  const int fd = openat(located.directory, leaf, flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    // A FIFO put in its place since the look: it has no reader to wait for.
    if (errno == ENXIO) return NotRegular();
    return OpenError(name, located.directory, LastError());
  }
  if (HostError refused = CheckOpened(fd, for_writing, info)) return refused;
  handle.value = fd;
  return {};
}

HostError PosixFileSystem::OpenForReading(const std::string& name, FileHandle& handle) {
  return Opened(OpenChecked(name, O_RDONLY, false, handle, opened_look.info), handle);
}

HostError PosixFileSystem::OpenForWriting(const std::string& name, FileHandle& handle) {
  return Opened(OpenChecked(name, O_WRONLY, true, handle, opened_look.info), handle);
}

// The look at a file just opened answers for its stamp and identity until
// anything else is done with it: they would be taken in the same instant.
HostError PosixFileSystem::Opened(HostError error, FileHandle handle) {
  opened_look.fd = error ? -1 : Fd(handle);
  return error;
}

void PosixFileSystem::Touched(FileHandle handle) {
  if (Fd(handle) == opened_look.fd) opened_look.fd = -1;
}

HostError PosixFileSystem::StatOf(FileHandle handle, struct stat& info) {
  if (Fd(handle) == opened_look.fd) {
    info = opened_look.info;
    return {};
  }
  if (fstat(Fd(handle), &info) != 0) return LastError();
  return {};
}

HostError PosixFileSystem::CreateExclusive(const std::string& name, std::uint32_t permissions,
                                           FileHandle& handle) {
  // Created owner-only and widened afterwards, so the file is never readable
  // by more users than asked for, not even for a moment.
  Located located;
  if (const HostError error = Locate(name, located)) return error;
  const int fd = openat(located.directory, located.leaf.c_str(),
                        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return OpenError(name, located.directory, LastError());
  if (fchmod(fd, static_cast<mode_t>(permissions & 0777)) != 0) {
    HostError error = LastError();
    close(fd);
    unlinkat(located.directory, located.leaf.c_str(), 0);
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
  // Compared with the file's own owner, not with the runner's: a directory
  // with its set-group-ID bit gives a new file the directory's group.
  struct stat info {};
  if (const HostError error = StatOf(handle, info)) return error;
  if (info.st_uid == user && info.st_gid == group) return {};
  // Root may give the file away; another user may still give it a group it
  // belongs to. Whatever the host refuses stays as it is.
  if (fchown(Fd(handle), effective_user_ == 0 ? user : static_cast<uid_t>(-1), group) == 0) return {};
  if (errno != EPERM && errno != EINVAL && errno != EROFS) return LastError();
  // Left in the directory's or the runner's group: that group gets no access.
  if (info.st_gid != group && (info.st_mode & 070) != 0 &&
      fchmod(Fd(handle), info.st_mode & 07707) != 0 && errno != EPERM && errno != EROFS) {
    return LastError();
  }
  return {};
}

// The access list of POSIX ACLs is the extended attribute below; copying it
// whole copies every entry. A file without one gives ENODATA, a file system
// without them ENOTSUP. A program without a list leaves the new file none
// either: a directory's default list would otherwise let in whom the
// program does not. Setting or removing a list sets the group and other bits
// too, so the bits `to` was given are put back afterwards.
HostError PosixFileSystem::CopyAccessControl(FileHandle from, FileHandle to) {
#if !defined(__linux__)
  (void)from;
  (void)to;
  return {};  // the list's attribute and its calls are Linux's
#else
  static constexpr const char* kAccessList = "system.posix_acl_access";
  auto unsupported = [](int error) { return error == ENOTSUP || error == EOPNOTSUPP; };
  std::vector<char> list;
  bool has_list = true;
  for (;;) {
    const ssize_t size = fgetxattr(Fd(from), kAccessList, nullptr, 0);
    if (size < 0) {
      if (unsupported(errno)) return {};  // no lists where the program is
      if (errno != ENODATA) return LastError();
      has_list = false;
      break;
    }
    list.resize(static_cast<std::size_t>(size));
    const ssize_t got = fgetxattr(Fd(from), kAccessList, list.data(), list.size());
    if (got >= 0) {
      list.resize(static_cast<std::size_t>(got));
      break;
    }
    if (errno != ERANGE) return LastError();  // grew in between: ask again
  }
  Touched(to);
  struct stat info {};
  if (fstat(Fd(to), &info) != 0) return LastError();
  if (has_list) {
    if (fsetxattr(Fd(to), kAccessList, list.data(), list.size(), 0) != 0) {
      if (unsupported(errno)) return {};  // no lists where the copy is
      return LastError();
    }
  } else if (fremovexattr(Fd(to), kAccessList) != 0) {
    if (errno == ENODATA || unsupported(errno)) return {};  // none to take away
    return LastError();
  }
  if (fchmod(Fd(to), info.st_mode & 07777) != 0) return LastError();
  return {};
#endif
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
  Located source;
  Located target;
  if (const HostError error = Locate(from, source)) return error;
  if (const HostError error = Locate(to, target)) return error;
  if (renameat(source.directory, source.leaf.c_str(), target.directory, target.leaf.c_str()) != 0) {
    return LastError();
  }
  return {};
}

HostError PosixFileSystem::Remove(const std::string& name) {
  Located located;
  if (const HostError error = Locate(name, located)) return error;
  if (unlinkat(located.directory, located.leaf.c_str(), 0) != 0) return LastError();
  return {};
}

HostError PosixFileSystem::FlushDirectory(const std::string& directory) {
  const bool locked = locked_fd_ >= 0 && directory == locked_directory_;
  int fd = locked_fd_;
  if (!locked) {
    if (const HostError error = OpenDirectory(directory, fd)) return error;
  }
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
  int fd = -1;
  if (const HostError error = OpenDirectory(directory, fd)) {
    // A directory that cannot be read cannot be listed either: the search
    // reports that, so the lock is left out.
    if (error.code == EACCES || error.code == EPERM) return {};
    return error;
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
