/*
 * Converts between UTF-8 and UTF-16 in two calls each way, the first to measure and the second to
 * fill.
 */
#include "platform/win32/win32_text.h"

#include <windows.h>

namespace quorvane::platform::win32 {

std::wstring Widen(std::string_view text) {
  // The conversion call reports a zero length as an error, so empty text is answered here.
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
  return wide;
}

bool Narrow(std::wstring_view text, std::string& out) {
  if (text.empty()) {
    out.clear();
    return true;
  }
  const int size = static_cast<int>(text.size());
  const int length =
      WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), size, nullptr, 0, nullptr, nullptr);
  // The measuring call gives 0 for an unpaired surrogate; `out` is assigned only after this test.
  if (length <= 0) return false;
  std::string narrow(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), size, narrow.data(), length,
                      nullptr, nullptr);
  out = std::move(narrow);
  return true;
}

}  // namespace quorvane::platform::win32
