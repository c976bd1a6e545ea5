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
  // False for directories, symbolic links and devices, and on Windows for
  // hidden and system files, which DOS's search for ordinary files passed over too.
  bool is_regular_file = false;
};

// Who may do what with a file, as bits of this interface's own: read, write
// and execute for the owner, the group and others. A host whose files carry
// only a read-only attribute reports kReadOnlyPermissions or
// kWritablePermissions, and makes a file read-only exactly when the owner
// write bit is clear; it is that bit the file services check and set.
namespace file_permission {
inline constexpr std::uint32_t kOwnerRead = 0400;
inline constexpr std::uint32_t kOwnerWrite = 0200;
inline constexpr std::uint32_t kOwnerExecute = 0100;
inline constexpr std::uint32_t kGroupRead = 0040;
inline constexpr std::uint32_t kGroupWrite = 0020;
inline constexpr std::uint32_t kGroupExecute = 0010;
inline constexpr std::uint32_t kOthersRead = 0004;
inline constexpr std::uint32_t kOthersWrite = 0002;
inline constexpr std::uint32_t kOthersExecute = 0001;
inline constexpr std::uint32_t kAll = 0777;
inline constexpr std::uint32_t kReadOnlyPermissions = kOwnerRead | kGroupRead | kOthersRead;
inline constexpr std::uint32_t kWritablePermissions =
    kReadOnlyPermissions | kOwnerWrite | kGroupWrite | kOthersWrite;
}  // namespace file_permission

inline constexpr std::uint32_t kOwnerWriteBit = file_permission::kOwnerWrite;

// Time of last change, to the host's full precision, counted from
// 1970-01-01 00:00 UTC, and the permissions (file_permission bits).
// Also how many names the file has, and who owns it where the host keeps
// owners (kNoOwner where it does not).
struct FileStamp {
  static constexpr std::int64_t kNoOwner = -1;
  std::int64_t seconds = 0;
  std::int32_t nanoseconds = 0;  // 0 to 999999999
  std::uint32_t permissions = 0;
  std::uint32_t links = 1;  // hard links: names of this one file
  std::int64_t owner_user = kNoOwner;
  std::int64_t owner_group = kNoOwner;
};

// What a directory entry is, seen without following a symbolic link.
enum class EntryKind {
  Missing,
  RegularFile,
  Directory,
  SymbolicLink,
  Other,  // a FIFO, a device, a socket
};

struct EntryInfo {
  EntryKind kind = EntryKind::Missing;
  bool read_only = false;  // the owner write bit is clear (the read-only attribute)
  bool hidden = false;     // Windows: the hidden or system attribute (POSIX hides by a leading dot)
  // Which file or directory the entry is, where the host tells (both 0 where
  // it does not): two paths to one directory give the same pair.
  std::uint64_t device = 0;
  std::uint64_t file_number = 0;
};

// What a rewrite is about to do with an entry, for ProbeChange.
enum class ChangeProbe {
  kWriteFile,     // open the existing regular file for writing, without cutting it
  kAddEntries,    // create entries in the directory, and rename and remove them there
  kReplaceEntry,  // rename another entry over the existing entry, or remove it
  kKeepOwner,     // give a new file beside the existing entry the entry's owner and group
};

// Which file an open handle reaches, and which version of its content: two
// identities are equal only for the same file, unchanged in between.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t file_number = 0;
  std::uint64_t size = 0;
  std::int64_t modified_seconds = 0;
  std::int32_t modified_nanoseconds = 0;
  // No status-change time: the run's own rename of a backup that is a hard
  // link of its source changes the source's.

  bool SameFileAs(const FileIdentity& other) const {
    return device == other.device && file_number == other.file_number;
  }
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// The file calls the file services make, in the host's terms. No call ever
// follows a symbolic link at the last component of a name, and no call ever
// blocks on what a name turns out to be (a FIFO, a device). No length of a
// path is refused that the host can reach by steps.
class HostFileSystem {
 public:
  virtual ~HostFileSystem() = default;

  // Holds open the directory whose names begin with `directory_part` (as
  // the run builds them: "" for the current directory, "src/"), as the one
  // the run works in until LeaveDirectory or the next call: every later call
  // given a name in it (a name whose directory part is exactly
  // `directory_part`, or the directory itself as DirectoryNamed gives it)
  // reaches that directory, even when it has been renamed or moved since,
  // and however long the whole path. `found_in_tree`: found by walking a
  // tree, which enters no symbolic link, so none is entered now either.
  // Where the host keeps paths, it may instead keep the directory from
  // being renamed while it is held.
  virtual HostError EnterDirectory(const std::string& directory_part, bool found_in_tree) = 0;
  virtual void LeaveDirectory() = 0;

  // Every entry of `directory` except "." and "..", in the host's order.
  virtual HostError ListDirectory(const std::string& directory,
                                  std::vector<DirectoryEntry>& entries) = 0;

  // What `name` is; a missing entry is no error (kind Missing).
  virtual HostError Inspect(const std::string& name, EntryInfo& info) = 0;

  // The refusal the host would give `probe` on `name`, found without
  // changing anything: the directory or the file not writable for this
  // process, a read-only file system, an immutable or append-only file, a
  // sticky directory whose entry belongs to another user. None where nothing
  // refuses it or the host cannot tell beforehand (the change itself then
  // meets the refusal); a missing entry is no refusal.
  virtual HostError ProbeChange(const std::string& name, ChangeProbe probe) = 0;

  // Opens a regular file for reading. Anything else is refused (NotRegularFile)
  // without waiting on it.
  virtual HostError OpenForReading(const std::string& name, FileHandle& handle) = 0;

  // Opens an existing regular file for writing at its start without cutting
  // it; a missing file is not created (NotFound), anything but a regular file
  // is refused (NotRegularFile). A file whose owner write bit is clear is
  // refused (AccessDenied), also for a user whom the host would let write.
  virtual HostError OpenForWriting(const std::string& name, FileHandle& handle) = 0;

  // Creates `name` as a new, empty regular file with exactly `permissions`
  // (file_permission bits, as far as the host keeps them), open for writing. An existing entry of that name, whatever it is, is
  // refused (AlreadyExists) and left as it was.
  virtual HostError CreateExclusive(const std::string& name, std::uint32_t permissions,
                                    FileHandle& handle) = 0;

  // Reads up to `size` bytes; `got` is 0 at the end of the file.
  virtual HostError Read(FileHandle handle, char* buffer, std::size_t size,
                         std::size_t& got) = 0;
  // Writes `size` bytes; `written` may come back smaller when the disk is
  // full (with the host's error, or none where the host gives none).
  virtual HostError Write(FileHandle handle, const char* data, std::size_t size,
                          std::size_t& written) = 0;
  // Cuts the file to length 0 (the file position is at its start).
  virtual HostError CutToEmpty(FileHandle handle) = 0;

  virtual HostError GetStamp(FileHandle handle, FileStamp& stamp) = 0;
  // Sets the time of last change of an open file (its permissions stay).
  virtual HostError SetModificationTime(FileHandle handle, const FileStamp& stamp) = 0;
  virtual HostError GetIdentity(FileHandle handle, FileIdentity& identity) = 0;
  // Gives an open file the owner and group of `stamp` as far as the host lets
  // this process: both when it may, the group alone when it belongs to it,
  // neither otherwise. A file left in another group loses its group
  // permission bits, so that group reads nothing the stamp's could not. A
  // refusal of that permission is no error; only a fault of the file itself is.
  virtual HostError SetOwner(FileHandle handle, const FileStamp& stamp) = 0;
  // Gives the open file `to` the access control list of the open file
  // `from`, where the host keeps such lists beside the permission bits, or
  // none when `from` has none (whatever `to`'s directory gave it); the
  // permissions `to` has stay as they are. A file system without lists is
  // no error.
  virtual HostError CopyAccessControl(FileHandle from, FileHandle to) = 0;

  // Puts what was written to the file on the disk itself.
  virtual HostError Flush(FileHandle handle) = 0;
  virtual HostError Close(FileHandle handle) = 0;

  // Gives the entry `from` the name `to` in one step, replacing an entry
  // `to` (never what a link there points to). Both in one directory.
  virtual HostError Rename(const std::string& from, const std::string& to) = 0;
  // Removes the entry `name` (a link is removed, not followed).
  virtual HostError Remove(const std::string& name) = 0;
  // Puts the directory's entries, as renames and removals left them, on the disk.
  virtual HostError FlushDirectory(const std::string& directory) = 0;

  // Takes the advisory lock of `directory` for this run, without waiting:
  // Locked when another run holds it. Where the file system has no locks,
  // no error and `held` stays false. Released by ReleaseDirectory.
  virtual HostError LockDirectory(const std::string& directory, FileHandle& lock, bool& held) = 0;
  virtual void ReleaseDirectory(FileHandle lock) = 0;
};

}  // namespace quorvane::platform
