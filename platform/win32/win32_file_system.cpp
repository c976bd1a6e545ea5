#include "platform/win32/win32_file_system.h"

#include <windows.h>

#include "platform/path_names.h"
#include "platform/win32/win32_errors.h"
#include "platform/win32/win32_text.h"

namespace quorvane::platform::win32 {
namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr DWORD kNotOrdinary =
    FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE;
// 100 ns intervals from 1601-01-01 to 1970-01-01, both UTC.
constexpr long long kUnixEpochInFileTime = 116'444'736'000'000'000LL;
constexpr long long kFileTimePerSecond = 10'000'000LL;
// Beside every directory a run locks: removed with the last handle, even
// when the run is killed.
constexpr char kLockFileName[] = ".quorvane-lock";

// The integer in a FileHandle is the Windows handle itself; converting either way neither
// duplicates nor closes it.
HANDLE Handle(FileHandle handle) { return reinterpret_cast<HANDLE>(handle.value); }
FileHandle FromHandle(HANDLE handle) { return FileHandle{reinterpret_cast<std::intptr_t>(handle)}; }

// The kind is set by hand, because ErrorFromWindows would map this code to Other.
HostError NotRegular() { return HostError{HostErrorKind::NotRegularFile, ERROR_NOT_SUPPORTED}; }

bool EndsWithSeparator(const std::string& name) {
  return !name.empty() && (name.back() == '\\' || name.back() == '/' || name.back() == ':');
}

}  // namespace

// Windows' calls refuse a path of MAX_PATH characters or more (a directory's
// of MAX_PATH - 12) unless it is whole and marked "\\?\", which also turns
// off every rewriting of the path: it is made whole, with '\' only, first.
std::wstring HostPath(const std::string& name) {
  std::wstring wide = Widen(name);
  if (wide.size() < MAX_PATH - 12 || wide.starts_with(L"\\\\?\\")) return wide;
  const DWORD needed = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return wide;
  std::wstring whole(needed, L'\0');
  const DWORD length = GetFullPathNameW(wide.c_str(), needed, whole.data(), nullptr);
  if (length == 0 || length >= needed) return wide;
  whole.resize(length);
  if (whole.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + whole.substr(2);
  return L"\\\\?\\" + whole;
}

namespace {

std::wstring InDirectory(const std::string& directory, const char* name) {
  return HostPath(directory + (EndsWithSeparator(directory) ? "" : "\\") + name);
}

void ToStamp(const FILETIME& time, std::int64_t& seconds, std::int32_t& nanoseconds) {
  const long long since_epoch =
      static_cast<long long>((static_cast<unsigned long long>(time.dwHighDateTime) << 32) |
                             time.dwLowDateTime) -
      kUnixEpochInFileTime;
  // Division truncates toward zero, so a time before 1970 can leave a negative remainder. One
  // interval before the epoch gives 0 and -1, which the correction turns into second -1 and
  // 9,999,999 intervals, or 999,999,900 ns.
  long long whole = since_epoch / kFileTimePerSecond;
  long long rest = since_epoch % kFileTimePerSecond;
  if (rest < 0) {  // before 1970: the fraction still counts forward
    rest += kFileTimePerSecond;
    --whole;
  }
  seconds = whole;
  nanoseconds = static_cast<std::int32_t>(rest * 100);
}

// The reverse of ToStamp. Anything finer than 100 ns is dropped: 1 second and 250 ns become
// 10,000,002 intervals after the epoch.
FILETIME FromStamp(std::int64_t seconds, std::int32_t nanoseconds) {
  const auto time = static_cast<unsigned long long>(seconds * kFileTimePerSecond + nanoseconds / 100 +
                                                    kUnixEpochInFileTime);
  FILETIME result;
  result.dwLowDateTime = static_cast<DWORD>(time & 0xFFFFFFFFULL);
  result.dwHighDateTime = static_cast<DWORD>(time >> 32);
  return result;
}

// What an entry is before anything opens it: a directory, a reparse point or
// a device is never opened at all.
HostError RefuseUnlessOrdinary(const std::wstring& name, bool for_writing) {
  // Gives the attributes of a link itself, not those of its target, so a link is seen as a reparse
  // point.
  const DWORD attributes = GetFileAttributesW(name.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return LastError();
  if ((attributes & kNotOrdinary) != 0) return NotRegular();
  if (for_writing && (attributes & FILE_ATTRIBUTE_READONLY) != 0) return AccessRefusal();
  return {};
}

// Checks an open handle once more, since the name may have been replaced
// between the look and the open, and closes it when it is refused.
HostError CheckOpened(HANDLE handle, bool for_writing) {
  HostError refusal;
  BY_HANDLE_FILE_INFORMATION information{};
  // Pipes and character devices such as NUL have another file type and are refused here.
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    refusal = NotRegular();
  } else if (!GetFileInformationByHandle(handle, &information)) {
    refusal = LastError();
  } else if ((information.dwFileAttributes & kNotOrdinary) != 0) {
    refusal = NotRegular();
  } else if (for_writing && (information.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
    refusal = AccessRefusal();
  }
  // The refusal is already stored, so closing cannot disturb its error code. The caller must not
  // close the handle again.
  if (refusal) CloseHandle(handle);
  return refusal;
}

HostError OpenChecked(const std::string& name, DWORD access, bool for_writing, FileHandle& handle,
                      const std::function<void(const std::string&)>& before_open) {
  const std::wstring wide = HostPath(name);
  if (HostError refused = RefuseUnlessOrdinary(wide, for_writing)) return refused;
  if (before_open) before_open(name);
  const HANDLE opened = CreateFileW(wide.c_str(), access | FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT,
                                    nullptr);
  if (opened == INVALID_HANDLE_VALUE) return LastError();
  if (HostError refused = CheckOpened(opened, for_writing)) return refused;
  handle = FromHandle(opened);
  return {};
}

}  // namespace

// Windows keeps paths: the directory is held open without delete sharing
// (its data access is what makes the sharing count), so no other program
// can rename or remove it while the run works in it, and every name in it
// still leads where it led. One found in a tree must be no reparse point
// (a junction or a link put in its place).
HostError Win32FileSystem::EnterDirectory(const std::string& directory_part, bool found_in_tree) {
  LeaveDirectory();
  const std::wstring path = HostPath(DirectoryNamed(directory_part, PathStyle::kWindows));
  const HANDLE opened =
      CreateFileW(path.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING,
                  FILE_FLAG_BACKUP_SEMANTICS | (found_in_tree ? FILE_FLAG_OPEN_REPARSE_POINT : 0), nullptr);
  if (opened == INVALID_HANDLE_VALUE) {
    HostError error = LastError();
    // One the user named that cannot be held (a link Wine will not open
    // through) is worked on by its path, as it always was: the search
    // reports what it meets there.
    if (!found_in_tree) return {};
    if (error.kind == HostErrorKind::NotFound) error.kind = HostErrorKind::PathNotFound;
    return error;
  }
  BY_HANDLE_FILE_INFORMATION information{};
  if (!GetFileInformationByHandle(opened, &information)) {
    const HostError error = LastError();
    CloseHandle(opened);
    return error;
  }
  if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
      (found_in_tree && (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)) {
    CloseHandle(opened);
    return HostError{HostErrorKind::PathNotFound, ERROR_DIRECTORY};
  }
  held_ = FromHandle(opened);
  return {};
}

void Win32FileSystem::LeaveDirectory() {
  if (held_.value != -1) CloseHandle(Handle(held_));
  held_ = FileHandle{};
}

HostError Win32FileSystem::ListDirectory(const std::string& directory,
                                         std::vector<DirectoryEntry>& entries) {
  WIN32_FIND_DATAW found{};
  const HANDLE search = FindFirstFileExW(InDirectory(directory, "*").c_str(), FindExInfoBasic, &found,
                                         FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (search == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    if (code == ERROR_FILE_NOT_FOUND) return {};  // an empty directory (a drive's root has no "." either)
    HostError error = ErrorFromWindows(code);
    if (error.kind == HostErrorKind::NotFound) error.kind = HostErrorKind::PathNotFound;
    return error;
  }
  HostError result;
  do {
    const std::wstring_view name(found.cFileName);
    if (name == L"." || name == L"..") continue;
    std::string narrow;
    if (!Narrow(name, narrow)) continue;  // no UTF-8 name would open it again
    // As DOS's search for attribute 0: hidden and system files are no ordinary files either.
    const bool regular = (found.dwFileAttributes &
                          (kNotOrdinary | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) == 0;
    entries.push_back(DirectoryEntry{std::move(narrow), regular});
  } while (FindNextFileW(search, &found));
  const DWORD code = GetLastError();
  if (code != ERROR_NO_MORE_FILES) result = ErrorFromWindows(code);
  FindClose(search);
  return result;
}

HostError Win32FileSystem::Inspect(const std::string& name, EntryInfo& info) {
  info = {};
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(HostPath(name).c_str(), GetFileExInfoStandard, &data)) {
    const DWORD code = GetLastError();
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return {};
    return ErrorFromWindows(code);
  }
  const DWORD attributes = data.dwFileAttributes;
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    info.kind = EntryKind::SymbolicLink;
  } else if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    info.kind = EntryKind::Directory;
  } else if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) {
    info.kind = EntryKind::Other;
  } else {
    info.kind = EntryKind::RegularFile;
  }
  info.read_only = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
  info.hidden = (attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0;
  return {};
}

// Windows keeps no immutable flags or sticky directories, and its read-only
// attribute is what Inspect tells; what its access lists refuse shows where
// the run opens or creates the file, before anything is cut.
HostError Win32FileSystem::ProbeChange(const std::string&, ChangeProbe) { return {}; }

HostError Win32FileSystem::OpenForReading(const std::string& name, FileHandle& handle) {
  return OpenChecked(name, GENERIC_READ, false, handle, before_open_);
}

HostError Win32FileSystem::OpenForWriting(const std::string& name, FileHandle& handle) {
  return OpenChecked(name, GENERIC_WRITE, true, handle, before_open_);
}

HostError Win32FileSystem::CreateExclusive(const std::string& name, std::uint32_t permissions,
                                           FileHandle& handle) {
  const DWORD attributes = (permissions & file_permission::kOwnerWrite) != 0 ? FILE_ATTRIBUTE_NORMAL
                                                                             : FILE_ATTRIBUTE_READONLY;
  const HANDLE created =
      CreateFileW(HostPath(name).c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                  CREATE_NEW, attributes | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (created == INVALID_HANDLE_VALUE) return LastError();
  handle = FromHandle(created);
  return {};
}

HostError Win32FileSystem::Read(FileHandle handle, char* buffer, std::size_t size, std::size_t& got) {
  got = 0;
  DWORD read = 0;
  // ReadFile counts in 32 bits, so one call asks for at most 1 GiB. A request for 3 GiB has to be
  // repeated for the rest.
  const DWORD ask = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
  if (!ReadFile(Handle(handle), buffer, ask, &read, nullptr)) {
    // The end of the file is a success with `got` at 0, which is how the caller recognizes it.
    if (GetLastError() == ERROR_HANDLE_EOF) return {};
    return LastError();
  }
  got = read;
  return {};
}

// Capped at 1 GiB a call like Read. Success does not mean that all was written: `written` has to
// be compared with `size`.
HostError Win32FileSystem::Write(FileHandle handle, const char* data, std::size_t size,
                                 std::size_t& written) {
  written = 0;
  DWORD wrote = 0;
  const DWORD ask = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
  if (!WriteFile(Handle(handle), data, ask, &wrote, nullptr)) return LastError();
  written = wrote;
  return {};
}

HostError Win32FileSystem::CutToEmpty(FileHandle handle) {
  LARGE_INTEGER start{};
  // SetEndOfFile cuts at the current position, so the move to the start must come first. It also
  // makes the next write begin at offset 0.
  if (!SetFilePointerEx(Handle(handle), start, nullptr, FILE_BEGIN)) return LastError();
  if (!SetEndOfFile(Handle(handle))) return LastError();
  return {};
}

HostError Win32FileSystem::GetStamp(FileHandle handle, FileStamp& stamp) {
  BY_HANDLE_FILE_INFORMATION information{};
  if (!GetFileInformationByHandle(Handle(handle), &information)) return LastError();
  ToStamp(information.ftLastWriteTime, stamp.seconds, stamp.nanoseconds);
  // Windows has a single read-only attribute here, so the permissions are one of two fixed sets.
  stamp.permissions = (information.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0
                          ? file_permission::kReadOnlyPermissions
                          : file_permission::kWritablePermissions;
  stamp.links = information.nNumberOfLinks;
  return {};
}

// Only the time is applied, not the stamp's permissions. The handle needs write access, as from
// OpenForWriting or CreateExclusive; one opened for reading is refused.
HostError Win32FileSystem::SetModificationTime(FileHandle handle, const FileStamp& stamp) {
  const FILETIME time = FromStamp(stamp.seconds, stamp.nanoseconds);
  // The access and creation times are not the program's to keep.
  if (!SetFileTime(Handle(handle), nullptr, nullptr, &time)) return LastError();
  return {};
}

HostError Win32FileSystem::GetIdentity(FileHandle handle, FileIdentity& identity) {
  BY_HANDLE_FILE_INFORMATION information{};
  if (!GetFileInformationByHandle(Handle(handle), &information)) return LastError();
  // Volume serial number and file index name the file itself: two hard links to it give the same
  // pair. Size and time show whether its contents may have changed.
  identity.device = information.dwVolumeSerialNumber;
  identity.file_number =
      (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
  // A high half of 1 and a low half of 5 make 4,294,967,301 bytes; without the cast the shift
  // would lose the high half.
  identity.size =
      (static_cast<std::uint64_t>(information.nFileSizeHigh) << 32) | information.nFileSizeLow;
  ToStamp(information.ftLastWriteTime, identity.modified_seconds, identity.modified_nanoseconds);
  return {};
}

// FlushFileBuffers needs a handle with write access.
HostError Win32FileSystem::Flush(FileHandle handle) {
  if (!FlushFileBuffers(Handle(handle))) return LastError();
  return {};
}

HostError Win32FileSystem::Close(FileHandle handle) {
  if (!CloseHandle(Handle(handle))) return LastError();
  return {};
}

HostError Win32FileSystem::Rename(const std::string& from, const std::string& to) {
  // Write-through: the call returns once the new entry is on the disk.
  if (!MoveFileExW(HostPath(from).c_str(), HostPath(to).c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return LastError();
  }
  return {};
}

HostError Win32FileSystem::Remove(const std::string& name) {
  if (!DeleteFileW(HostPath(name).c_str())) return LastError();
  return {};
}

HostError Win32FileSystem::FlushDirectory(const std::string& /*directory*/) {
  // Windows has no flush of one directory's entries: NTFS journals them, and
  // the renames the runs depend on are made write-through.
  return {};
}

// Ends in one of three ways: the lock is taken and `held` is true; no lock is possible but the run
// may go on, with no error and `held` false; or an error. `lock` is set only in the first case, so
// `held` must be checked before ReleaseDirectory is called.
HostError Win32FileSystem::LockDirectory(const std::string& directory, FileHandle& lock,
                                         bool& held) {
  held = false;
  // A lock file opened without sharing: a second run's open of it fails with
  // a sharing violation. It goes with the handle, so a killed run leaves none.
  const HANDLE opened = CreateFileW(InDirectory(directory, kLockFileName).c_str(),
                                    GENERIC_READ | DELETE, 0, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (opened == INVALID_HANDLE_VALUE) {
    const HostError error = LastError();
    // Another handle has the lock file open, so the caller gets Locked instead of going on without
    // a lock.
    if (error.kind == HostErrorKind::Locked) return error;
    // A directory that cannot be written takes no lock file, and a run there
    // rewrites nothing; a missing one is the search's to report.
    if (error.kind == HostErrorKind::AccessDenied || error.kind == HostErrorKind::WriteProtected) {
      return {};
    }
    return error;
  }
  lock = FromHandle(opened);
  held = true;
  return {};
}

// Closing the handle also deletes the lock file, because it was opened with delete-on-close.
void Win32FileSystem::ReleaseDirectory(FileHandle lock) { CloseHandle(Handle(lock)); }

}  // namespace quorvane::platform::win32
