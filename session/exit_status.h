#pragma once

namespace quorvane::session {

// Exit statuses of a run, --check and the filter.
inline constexpr int kExitFinished = 0;  // every file done, or no file matched
inline constexpr int kExitFailed = 1;    // the run stopped with an error report
inline constexpr int kExitWrongArgument = 2;  // an option or a path refused; nothing touched
// Where an interrupt does not end the process itself (test doubles), a run
// that it cut short in a backup copy ends with the shell's status for Ctrl-C.
inline constexpr int kExitInterrupted = 130;

}  // namespace quorvane::session
