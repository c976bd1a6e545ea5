#pragma once

#include "platform/host_error.h"

namespace quorvane::platform::posix {

// Maps an errno value onto its meaning for the file services.
HostError ErrorFromErrno(int error_number);

}  // namespace quorvane::platform::posix
