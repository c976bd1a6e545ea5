#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "session/session_driver.h"
#include "support/faulty_file_system.h"
#include "support/session_fakes.h"
#include "support/temp_directory.h"

namespace quorvane::session {

// A whole run in a fresh directory on the real host's files, with the
// console and the screens faked: shared by the host-neutral driver tests and
// those that need POSIX's own file system.
inline std::string Report(std::string_view text, std::string_view location) {
  return "\n" + std::string(text) + " in module QUORVANE at address " + std::string(location) + "\n";
}

class SessionDriverTest : public ::testing::Test {
 protected:
  int Run() {
    const quorvane::testing::CurrentDirectory here(dir.path());
    SessionServices services{host, console, transcript, transcript, signals, screens};
    services.text_block_size = 512;  // many blocks: the faults pick one
    services.held_copy_limit = held_copy_limit;
    services.finish_aside_from = 0;  // every held program's copy finished aside, however small
    services.units = units;
    return RunSession(services);
  }

  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      const std::u8string name = entry.path().filename().u8string();
      names.emplace_back(name.begin(), name.end());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  std::filesystem::path operator/(std::string_view name) const { return dir / name; }

  quorvane::testing::TempDirectory dir;
  quorvane::testing::FaultyFileSystem host;
  quorvane::testing::FakeConsoleCheck console;
  quorvane::testing::ReportTranscript transcript;
  quorvane::testing::FakeTerminationSignals signals;
  quorvane::testing::RecordingScreens screens;
  std::vector<RunUnit> units;  // none: the plain run
  // 0: every program read again after its copy, as one too large to hold is.
  std::size_t held_copy_limit = files::kHeldCopyLimit;
};

}  // namespace quorvane::session
