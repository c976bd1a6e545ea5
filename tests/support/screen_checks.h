#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string_view>

#include "support/pty_run.h"
#include "support/vterm_screen.h"

namespace quorvane::testing {

// The title's pause: 90 ticks of the PC clock, 65536 / 1193180 s each.
inline constexpr std::chrono::milliseconds kTitlePause{4943};

// The title's pause set for the program runs of one test, in ticks, and
// back to its five seconds after it (the tests of one process share it).
class ScopedTitlePause {
 public:
  explicit ScopedTitlePause(const char* ticks) { setenv("QUORVANE_TEST_TITLE_PAUSE_TICKS", ticks, 1); }
  ~ScopedTitlePause() { unsetenv("QUORVANE_TEST_TITLE_PAUSE_TICKS"); }
  ScopedTitlePause(const ScopedTitlePause&) = delete;
  ScopedTitlePause& operator=(const ScopedTitlePause&) = delete;
};

inline bool RowContains(const VtermScreen& screen, int row, std::string_view text) {
  return screen.Text(row, row, 80).find(text) != std::string::npos;
}

// After the program: echo and line mode as before it, the cursor shown.
inline void ExpectTerminalGivenBack(const PtyRun& run) {
  EXPECT_EQ(run.Settings().c_lflag, run.settings_at_start().c_lflag) << "echo and line mode are back";
  EXPECT_TRUE(run.screen().CursorVisible());
}

}  // namespace quorvane::testing
