/*
 * Translates Windows error codes into host-neutral kinds, and errors back into text for a report.
 * ErrorFromWindows holds the one mapping, and LastError and AccessRefusal both go through it. The
 * code travels along with the kind, so HostErrorMessage can ask the system for its own wording;
 * only an error without a code is worded from its kind.
 */
#include "platform/win32/win32_errors.h"

#include <windows.h>

#include <string>

#include "platform/win32/win32_text.h"

namespace quorvane::platform::win32 {
namespace {

// ERROR_DISK_QUOTA_EXCEEDED, which not every SDK's headers name.
constexpr DWORD kDiskQuotaExceeded = 1295;

}  // namespace

// An unlisted code becomes Other but keeps its number, so its message can still be looked up.
HostError ErrorFromWindows(std::uint32_t error_code) {
  HostErrorKind kind = HostErrorKind::Other;
  switch (error_code) {
    case ERROR_SUCCESS: kind = HostErrorKind::None; break;
    case ERROR_FILE_NOT_FOUND: kind = HostErrorKind::NotFound; break;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_DIRECTORY: kind = HostErrorKind::PathNotFound; break;
    case ERROR_ACCESS_DENIED:
    case ERROR_CANT_RESOLVE_FILENAME:  // a link where a file was expected: never followed
    case ERROR_DELETE_PENDING: kind = HostErrorKind::AccessDenied; break;
    case ERROR_WRITE_PROTECT: kind = HostErrorKind::WriteProtected; break;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: kind = HostErrorKind::Locked; break;
    case ERROR_TOO_MANY_OPEN_FILES: kind = HostErrorKind::TooManyOpen; break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case kDiskQuotaExceeded:
    case ERROR_FILE_TOO_LARGE: kind = HostErrorKind::NoSpace; break;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: kind = HostErrorKind::NoMemory; break;
    case ERROR_CRC:
    case ERROR_SEEK:
    case ERROR_SECTOR_NOT_FOUND:
    case ERROR_WRITE_FAULT:
    case ERROR_READ_FAULT:
    case ERROR_GEN_FAILURE:
    case ERROR_IO_DEVICE: kind = HostErrorKind::IoFault; break;
    case ERROR_NOT_READY:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_DEVICE_NOT_CONNECTED:
    case ERROR_UNRECOGNIZED_VOLUME: kind = HostErrorKind::DeviceUnavailable; break;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: kind = HostErrorKind::AlreadyExists; break;
    default: break;
  }
  return HostError{kind, static_cast<int>(error_code)};
}

// Call it straight after the failed call: the next Windows call on this thread may overwrite the
// code.
HostError LastError() { return ErrorFromWindows(GetLastError()); }

}  // namespace quorvane::platform::win32

namespace quorvane::platform {

// For refusals the program decides itself; with a real code they read like the system's own.
HostError AccessRefusal() { return win32::ErrorFromWindows(ERROR_ACCESS_DENIED); }

std::string HostErrorMessage(const HostError& error) {
  DWORD code = static_cast<DWORD>(error.code);
  if (code == 0) {
    switch (error.kind) {
      case HostErrorKind::NoSpace: code = ERROR_DISK_FULL; break;  // a short write
      case HostErrorKind::NotRegularFile: return "Not a regular file";
      case HostErrorKind::NoMemory: code = ERROR_NOT_ENOUGH_MEMORY; break;
      default: return "Unknown error";
    }
  }
  wchar_t* buffer = nullptr;
  // The system allocates the text and stores its address in `buffer`, hence the cast and the
  // LocalFree. Inserts are ignored because no arguments are passed for placeholders such as %1.
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string text;
  // On failure the length is zero, and the null buffer is never made into a view.
  const bool found = length > 0 && win32::Narrow(std::wstring_view(buffer, length), text);
  if (buffer != nullptr) LocalFree(buffer);
  if (!found) return "Windows error " + std::to_string(code);
  // The system's texts end with a full stop and a line end; a report's words run on after them.
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' ||
                           text.back() == '.')) {
    // "Access is denied." with its line end becomes "Access is denied".
    text.pop_back();
  }
  return text;
}

}  // namespace quorvane::platform
