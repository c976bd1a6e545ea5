#pragma once

#include <string>

namespace quorvane::platform {

// What a host call refused, by meaning. The file services turn these into the
// program's own error texts; `code` keeps the host's own number (errno on POSIX)
// for the location of a report.
enum class HostErrorKind {
  None,
  NotFound,           // the file does not exist
  PathNotFound,       // a directory on the path does not exist
  AccessDenied,       // permission refused, a read-only file, a link where a file was expected
  WriteProtected,     // a read-only file system
  Locked,             // a sharing or lock violation
  TooManyOpen,        // no file handle free
  NoSpace,            // the disk or the quota is full
  NoMemory,           // the host could not allocate
  IoFault,            // a fault of the device itself
  DeviceUnavailable,  // no such device
  NotRegularFile,     // a directory, a FIFO, a device where a regular file was expected
  AlreadyExists,      // a new file was asked for and the name is taken
  Other,
};

struct HostError {
  HostErrorKind kind = HostErrorKind::None;
  int code = 0;

  explicit operator bool() const { return kind != HostErrorKind::None; }
};

// Faults of the disk itself: on the PC the critical-error handler stops the
// run for these in every file service, whatever the service would return.
inline bool IsDiskFault(const HostError& error) {
  return error.kind == HostErrorKind::IoFault ||
         error.kind == HostErrorKind::DeviceUnavailable ||
         error.kind == HostErrorKind::WriteProtected;
}

// The refusal the host itself gives for denied access (EACCES on POSIX,
// ERROR_ACCESS_DENIED on Windows), for a refusal the file services make on
// their own, so that its number reads like the host's.
HostError AccessRefusal();

// The host's own words for a refusal ("No space left on device"), for the
// user; a refusal without a host number is described by its meaning.
std::string HostErrorMessage(const HostError& error);

}  // namespace quorvane::platform
