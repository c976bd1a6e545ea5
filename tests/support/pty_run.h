#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/vterm_screen.h"

namespace quorvane::testing {

// The built quorvane running in a pseudo-terminal of 25 x 80, its output
// read through a real terminal emulator, as a user at a terminal sees it.
//
// The program runs as the foreground job of a small job-control shell (the
// child of this process, leading the terminal's session), as under a real
// shell: a process group whose parent sits outside it can be stopped by
// Ctrl-Z, which an orphaned one cannot. When the program stops, the shell
// takes the terminal back and stops itself, which WaitForStop sees; Continue
// is its `fg`. The shell ends with the program's exit status, or with 128 +
// the signal that ended it. Core dumps are off in the run.
class PtyRun {
 public:
  using Clock = std::chrono::steady_clock;

  explicit PtyRun(const std::filesystem::path& directory);
  // Runs `command` instead: the program's path and its arguments ({"wine-run.sh", "quorvane.exe"}),
  // in a terminal of `rows` x `columns`.
  PtyRun(const std::filesystem::path& directory, std::vector<std::string> command, int rows = 25,
         int columns = 80);
  ~PtyRun();
  PtyRun(const PtyRun&) = delete;
  PtyRun& operator=(const PtyRun&) = delete;

  // Reads the program's output until `done` holds for the screen, or the
  // time is up; tells which.
  bool WaitFor(const std::function<bool(const VtermScreen&)>& done,
               std::chrono::milliseconds timeout = std::chrono::seconds(20));
  // Types keys at the terminal.
  void Send(std::string_view keys);
  // Sends a signal to the program itself.
  void Signal(int signal_number);
  // Reads output until the program is stopped (its shell then stops too);
  // false if it still runs when the time is up.
  bool WaitForStop(std::chrono::milliseconds timeout = std::chrono::seconds(20));
  // The shell's `fg`: gives the program the terminal and continues it.
  void Continue();
  // Writes on the terminal emulator as another program would while the
  // program is stopped: the shell's messages and prompt.
  void ShowOnTerminal(std::string_view bytes) { screen_.Feed(bytes); }
  // Reads output until the program ends; its exit status, or 128 + the
  // signal that ended it, or nullopt if it still runs when the time is up.
  std::optional<int> WaitForExit(std::chrono::milliseconds timeout = std::chrono::seconds(20));
  bool Running();

  const VtermScreen& screen() const { return screen_; }
  // Every byte the program has written on the terminal so far, as the
  // terminal got it (the line discipline's CR before each LF included).
  const std::string& output() const { return output_; }
  // Row `row` of the screen without its trailing blanks.
  std::string Row(int row) const;
  // The terminal's settings now, and as they were before the program started.
  termios Settings() const;
  // Sets the terminal's settings, as a shell does when a job stops.
  void SetSettings(const termios& settings);
  const termios& settings_at_start() const { return settings_at_start_; }
  Clock::time_point started() const { return started_; }

 private:
  void ReadAvailable(std::chrono::milliseconds wait);
  // Waits for the shell to end or stop; true when it did.
  bool Wait(int options);

  int master_ = -1;
  pid_t shell_ = -1;
  pid_t program_ = -1;
  std::optional<int> exit_status_;
  bool stopped_ = false;
  termios settings_at_start_{};
  Clock::time_point started_;
  VtermScreen screen_;
  std::string output_;
};

}  // namespace quorvane::testing
