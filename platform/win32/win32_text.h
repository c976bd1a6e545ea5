#pragma once

#include <string>
#include <string_view>

namespace quorvane::platform::win32 {

// Names and texts cross the Windows seam as UTF-16; everything above it is
// UTF-8, as on POSIX.

// `text` as UTF-16; bytes that are not UTF-8 become U+FFFD.
std::wstring Widen(std::string_view text);

// `text` as UTF-8. False, with `out` unchanged, for UTF-16 that has no exact
// UTF-8 form (an unpaired surrogate): such a name cannot be named again.
bool Narrow(std::wstring_view text, std::string& out);

}  // namespace quorvane::platform::win32
