#pragma once

#include <functional>
#include <string>
#include <utility>

#include "platform/host_file_system.h"

namespace quorvane::platform::win32 {

// The file calls on Windows, in UTF-16 below the seam. The directory is listed
// whole ("*") and matched above, against the long names only: a mask given
// to Windows would match 8.3 short names too ("report.prgx" is also
// "REPORT~1.PRG"). No call follows a reparse point (a symbolic link, a
// junction): entries are looked at without following and opened with
// FILE_FLAG_OPEN_REPARSE_POINT, and only disk files are opened. Read-only is
// the FILE_ATTRIBUTE_READONLY attribute; times keep their 100 ns. Files are
// opened sharing read, write and delete, as POSIX opens them, so another
// program is refused only by its own sharing mode.
class Win32FileSystem final : public HostFileSystem {
 public:
  Win32FileSystem() = default;
  ~Win32FileSystem() override { LeaveDirectory(); }
  Win32FileSystem(const Win32FileSystem&) = delete;
  Win32FileSystem& operator=(const Win32FileSystem&) = delete;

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
  // Windows files keep no owner this program sets: nothing to do.
  HostError SetOwner(FileHandle, const FileStamp&) override { return {}; }
  // A new file takes the access rules its directory passes on to new files;
  // the program's own explicit ones are not copied on this host.
  HostError CopyAccessControl(FileHandle, FileHandle) override { return {}; }
  HostError Flush(FileHandle handle) override;
  HostError Close(FileHandle handle) override;
  HostError Rename(const std::string& from, const std::string& to) override;
  HostError Remove(const std::string& name) override;
  HostError FlushDirectory(const std::string& directory) override;
  HostError LockDirectory(const std::string& directory, FileHandle& lock, bool& held) override;
  void ReleaseDirectory(FileHandle lock) override;

  // A test's seam: runs between the look at a name and its open, where
  // another program may make the file read-only or put a link in its place.
  void SetBeforeOpen(std::function<void(const std::string& name)> hook) { before_open_ = std::move(hook); }

 private:
  std::function<void(const std::string&)> before_open_;
  FileHandle held_;  // the directory the run works in, held against a rename
};

// `name` as Windows' calls take it, with the "\\?\" prefix when it is too long without.
std::wstring HostPath(const std::string& name);

}  // namespace quorvane::platform::win32
