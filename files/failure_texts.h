#pragma once

#include <string>
#include <string_view>

#include "platform/host_error.h"

namespace quorvane::files {

// The failure texts of the run, exactly as a report shows them.
namespace failure_text {
inline constexpr std::string_view kFileNotFound = "File not found";
inline constexpr std::string_view kPathNotFound = "Path not found";
inline constexpr std::string_view kAccessError = "Path/File access error";
inline constexpr std::string_view kPermissionDenied = "Permission denied";
inline constexpr std::string_view kBadFileName = "Bad file name";
inline constexpr std::string_view kTooManyFiles = "Too many files";
inline constexpr std::string_view kDiskFull = "Disk full";
inline constexpr std::string_view kDeviceUnavailable = "Device unavailable";
inline constexpr std::string_view kDeviceIoError = "Device I/O error";
inline constexpr std::string_view kOutOfStringSpace = "Out of string space";
inline constexpr std::string_view kOutOfMemory = "Out of memory";
inline constexpr std::string_view kIllegalFunctionCall = "Illegal function call";
inline constexpr std::string_view kInputPastEnd = "Input past end of file";
inline constexpr std::string_view kFileChanged = "File changed by another program";
}  // namespace failure_text

// Which call of the file services a host error came from: the same refusal
// means different things when opening for reading, for writing, or later.
enum class FileCall { OpenForReading, OpenForWriting, Transfer };

std::string_view TextForHostError(const platform::HostError& error, FileCall call);

// A name the host cannot hold at all ("Bad file name"); every name a
// directory returns passes.
inline bool IsBadFileName(const std::string& name) {
  return name.empty() || name.find('\0') != std::string::npos;
}

// The report text for a file that an earlier run was cut short rewriting.
std::string UnfinishedRewriteText(std::string_view source, std::string_view backup);

// The text of a fault of the disk itself (see platform::IsDiskFault).
std::string_view TextForDiskFault(const platform::HostError& error);

}  // namespace quorvane::files
