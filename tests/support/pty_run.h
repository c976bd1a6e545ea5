#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "support/vterm_screen.h"

namespace quorvane::testing {

// The built quorvane running in a pseudo-terminal of 25 x 80, its output
// read through a real terminal emulator, as a user at a terminal sees it.
class PtyRun {
 public:
  using Clock = std::chrono::steady_clock;

  explicit PtyRun(const std::filesystem::path& directory);
  ~PtyRun();
  PtyRun(const PtyRun&) = delete;
  PtyRun& operator=(const PtyRun&) = delete;

  // Reads the program's output until `done` holds for the screen, or the
  // time is up; tells which.
  bool WaitFor(const std::function<bool(const VtermScreen&)>& done,
               std::chrono::milliseconds timeout = std::chrono::seconds(20));
  // Types keys at the terminal.
  void Send(std::string_view keys);
  // Reads output until the program ends; its exit status, or 128 + the
  // signal that ended it, or nullopt if it still runs when the time is up.
  std::optional<int> WaitForExit(std::chrono::milliseconds timeout = std::chrono::seconds(20));
  bool Running();

  const VtermScreen& screen() const { return screen_; }
  // Row `row` of the screen without its trailing blanks.
  std::string Row(int row) const;
  // The terminal's settings now, and as they were before the program started.
  termios Settings() const;
  const termios& settings_at_start() const { return settings_at_start_; }
  Clock::time_point started() const { return started_; }

 private:
  void ReadAvailable(std::chrono::milliseconds wait);

  int master_ = -1;
  pid_t child_ = -1;
  std::optional<int> exit_status_;
  termios settings_at_start_{};
  Clock::time_point started_;
  VtermScreen screen_{25, 80};
};

}  // namespace quorvane::testing
