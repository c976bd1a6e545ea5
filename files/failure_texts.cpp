/*
 * Turns a host error into the fixed text a report shows. Disk faults are settled first, then kinds
 * that mean the same for every call, and what is left goes by the call that met it. The views
 * returned point at constants, so they outlive the error.
 */
#include "files/failure_texts.h"

namespace quorvane::files {

using platform::HostErrorKind;

std::string_view TextForDiskFault(const platform::HostError& error) {
  switch (error.kind) {
    case HostErrorKind::WriteProtected: return failure_text::kPermissionDenied;
    case HostErrorKind::DeviceUnavailable: return failure_text::kDeviceUnavailable;
    default: return failure_text::kDeviceIoError;
  }
}

std::string_view TextForHostError(const platform::HostError& error, FileCall call) {
  // Must come before the switch: a disk fault then reads the same whichever call met it.
  if (platform::IsDiskFault(error)) return TextForDiskFault(error);
  switch (error.kind) {
    case HostErrorKind::Locked: return failure_text::kPermissionDenied;
    case HostErrorKind::AccessDenied:
    case HostErrorKind::NotRegularFile:
    case HostErrorKind::AlreadyExists: return failure_text::kAccessError;
    case HostErrorKind::NoSpace: return failure_text::kDiskFull;
    case HostErrorKind::NoMemory: return failure_text::kOutOfMemory;
    default: break;
  }
  switch (call) {
    case FileCall::OpenForReading:
      if (error.kind == HostErrorKind::PathNotFound) return failure_text::kPathNotFound;
      return failure_text::kFileNotFound;  // no free handle and any other refusal included
    case FileCall::OpenForWriting:
      // A missing file is created, so "not found" here means its directory is gone.
      if (error.kind == HostErrorKind::PathNotFound || error.kind == HostErrorKind::NotFound) {
        return failure_text::kPathNotFound;
      }
      // Every kind not settled above lands here, not just a lack of handles.
      return failure_text::kTooManyFiles;
    case FileCall::Transfer:
      break;
  }
  // A transfer has no text of its own: NotFound during a read, say, ends here.
  return failure_text::kAccessError;
}

}  // namespace quorvane::files

namespace quorvane::files {

// Source "A" and backup "B" give "Unfinished rewrite of A: its original is in B".
std::string UnfinishedRewriteText(std::string_view source, std::string_view backup) {
  return "Unfinished rewrite of " + std::string(source) + ": its original is in " +
         std::string(backup);
}

}  // namespace quorvane::files
