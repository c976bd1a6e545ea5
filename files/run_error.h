#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "platform/host_error.h"

namespace quorvane::files {

// The step of the run that failed: the first group of four hex digits of a
// report's location. The numbers are listed in docs/stops.md; never renumber them.
enum class FailureStep : std::uint16_t {
  DirectorySearch = 0x0001,
  BackupCopy = 0x0002,
  OpenForReading = 0x0003,
  ReadBlock = 0x0004,
  ReadPastEnd = 0x0005,
  StoreLine = 0x0006,
  Reformat = 0x0007,
  OpenForWriting = 0x0008,
  WriteBlock = 0x0009,
  CloseFile = 0x000A,
  LockDirectory = 0x000B,      // another run is at work in the directory
  FileChanged = 0x000C,        // detail: the step that saw the change
  UnfinishedRewrite = 0x000D,  // an earlier run was cut short while rewriting
  MarkRewrite = 0x000E,        // making or removing the mark of a rewrite in progress
};

// Where a run stopped: the step, and a detail that the step defines (the host's
// error number for a host failure, the line number for a reformatting failure).
struct FailureLocation {
  FailureStep step;
  std::uint16_t detail = 0;
};

// Clamps a detail to the four hex digits it has in a report.
constexpr std::uint16_t DetailOf(std::uint64_t value) {
  return value > 0xFFFF ? std::uint16_t{0xFFFF} : static_cast<std::uint16_t>(value);
}

// A failure that ends the run. Raised where it happens, reported by the
// session's error stop alone.
// `cause` is the host's refusal behind it, when a host call failed.
class RunError : public std::exception {
 public:
  RunError(std::string_view text, FailureLocation location, platform::HostError cause = {})
      : text_(text), location_(location), cause_(cause) {}

  const std::string& text() const { return text_; }
  FailureLocation location() const { return location_; }
  const platform::HostError& cause() const { return cause_; }
  const char* what() const noexcept override { return text_.c_str(); }

 private:
  std::string text_;
  FailureLocation location_;
  platform::HostError cause_;
};

}  // namespace quorvane::files
