#pragma once

#include <cstdint>

#include "platform/host_error.h"

namespace quorvane::platform::win32 {

// Maps a Windows error code (GetLastError) onto its meaning for the file
// services; the code itself stays for the location of a report.
HostError ErrorFromWindows(std::uint32_t error_code);

// GetLastError() mapped.
HostError LastError();

}  // namespace quorvane::platform::win32
