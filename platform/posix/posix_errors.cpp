/*
 * Translates errno values into the kinds that callers decide by, and errors back into words for
 * the user. The number travels beside the kind, so the message normally comes from the number and
 * falls back on the kind only when that is 0.
 */
#include "platform/posix/posix_errors.h"

#include <cerrno>
#include <cstring>

namespace quorvane::platform::posix {

HostError ErrorFromErrno(int error_number) {
  HostErrorKind kind = HostErrorKind::Other;
  switch (error_number) {
    case 0: kind = HostErrorKind::None; break;
    // The number cannot tell a missing file from a missing directory; OpenError, which has the
    // name, changes the kind to PathNotFound where needed.
    case ENOENT: kind = HostErrorKind::NotFound; break;
    case ENOTDIR: kind = HostErrorKind::PathNotFound; break;
    case EACCES:
    case EPERM:
    case ELOOP:  // a symbolic link where a file was expected: never followed
    case EISDIR: kind = HostErrorKind::AccessDenied; break;
    case EROFS: kind = HostErrorKind::WriteProtected; break;
    case ETXTBSY:
    // EWOULDBLOCK equals EAGAIN on Linux, where a second case label would not compile.
    case EAGAIN:
    case EDEADLK: kind = HostErrorKind::Locked; break;
    case EMFILE:
    case ENFILE: kind = HostErrorKind::TooManyOpen; break;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: kind = HostErrorKind::NoSpace; break;
    case ENOMEM: kind = HostErrorKind::NoMemory; break;
    case EIO: kind = HostErrorKind::IoFault; break;
    case EEXIST: kind = HostErrorKind::AlreadyExists; break;
    case ENXIO:
    case ENODEV: kind = HostErrorKind::DeviceUnavailable; break;
    // An unlisted number stays Other but keeps its code, so its message is still specific.
    default: break;
  }
  return HostError{kind, error_number};
}

}  // namespace quorvane::platform::posix

namespace quorvane::platform {

HostError AccessRefusal() { return posix::ErrorFromErrno(EACCES); }

std::string HostErrorMessage(const HostError& error) {
  int number = error.code;
  if (number == 0) {
    switch (error.kind) {
      case HostErrorKind::NoSpace: number = ENOSPC; break;  // a short write
      case HostErrorKind::NotRegularFile: return "Not a regular file";
      case HostErrorKind::NoMemory: number = ENOMEM; break;
      default: return "Unknown error";
    }
  }
  return std::strerror(number);
}

}  // namespace quorvane::platform
