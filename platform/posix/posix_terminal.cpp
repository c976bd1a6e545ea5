/*
 * Decides whether a descriptor can show screens and in which character set, then carries the
 * display's bytes to it and reports its size. The sink keeps no state but the descriptor, so each
 * size query asks the terminal afresh.
 */
#include "platform/posix/posix_terminal.h"

#include <langinfo.h>
#include <locale.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <cstring>

#include "platform/posix/posix_signals.h"

namespace quorvane::platform {
namespace posix {

void PosixTerminalSink::Write(std::string_view bytes) {
  // A handler's reset text must not land inside an escape sequence.
  const TerminalSignalsHeld held;
  const char* data = bytes.data();
  std::size_t size = bytes.size();
  while (size > 0) {
    const ssize_t written = write(fd_, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return;  // the terminal is gone; the run goes on without a screen
    }
    // A write may take only part: if 60 of 100 bytes went out, the loop goes on with the last 40.
    data += written;
    size -= static_cast<std::size_t>(written);
  }
}

TerminalSize PosixTerminalSink::Size() {
  winsize size{};
  // A zero row or column count is treated like a failed query.
  if (ioctl(fd_, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) {
    return TerminalSize{};
  }
  return TerminalSize{size.ws_row, size.ws_col};
}

TerminalCharacterSet LocaleCharacterSet() {
  const locale_t user_locale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
  if (user_locale == static_cast<locale_t>(0)) return TerminalCharacterSet::kAscii;
  const char* codeset = nl_langinfo_l(CODESET, user_locale);
  const bool utf8 = codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;
  // Freed only after the comparison, since codeset may point into the locale's own data.
  freelocale(user_locale);
  return utf8 ? TerminalCharacterSet::kUtf8 : TerminalCharacterSet::kAscii;
}

bool IsScreenTerminal(int fd) {
  if (isatty(fd) != 1) return false;
  const char* term = std::getenv("TERM");
  return term != nullptr && term[0] != '\0' && std::string_view(term) != "dumb";
}

}  // namespace posix
}  // namespace quorvane::platform
