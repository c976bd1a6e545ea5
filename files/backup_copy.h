#pragma once

#include <cstdint>
#include <string_view>

#include "platform/host_file_system.h"

namespace quorvane::files {

// Results of CopyFileKeepingDate besides the operating system's error codes
// for a source that cannot be opened.
namespace copy_result {
inline constexpr std::int16_t kCopied = 0;
inline constexpr std::int16_t kFileNotFound = 2;
inline constexpr std::int16_t kPathNotFound = 3;
inline constexpr std::int16_t kNoHandleFree = 4;
inline constexpr std::int16_t kAccessDenied = 5;
inline constexpr std::int16_t kNotEnoughMemory = 8;
inline constexpr std::int16_t kSharingViolation = 32;
inline constexpr std::int16_t kCopyFailed = -1;
}  // namespace copy_result

// Copies `source` to `destination` byte for byte in steps of 4096 bytes and
// gives the copy the source's time of last change; both names are taken up to
// their first NUL. Gives 0 on success, the error code when the source cannot
// be opened (no destination is made then), -1 when the destination cannot be
// made (an existing one stays as it was) or the copy fails part-way. The copy
// gets the source's permission bits plus the owner write bit; a destination
// that is a symbolic link or read-only is refused. `extended_error`, when
// given, receives the host's refusal behind a non-zero result.
//
// Faults of the disk itself are not results: they stop the run (RunError).
std::int16_t CopyFileKeepingDate(platform::HostFileSystem& host, std::string_view source,
                                 std::string_view destination,
                                 platform::HostError* extended_error = nullptr);

}  // namespace quorvane::files

namespace quorvane::files {

// The report text for a backup that could not be made: `result` and
// `extended_error` as CopyFileKeepingDate gave them.
std::string_view BackupFailureText(std::int16_t result, const platform::HostError& extended_error);

}  // namespace quorvane::files
