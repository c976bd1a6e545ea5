#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "session/session_screens.h"

namespace quorvane::session {

// What the window would show of one program, noted by a job that works on
// it away from the screen, for the run to show once the programs before it
// are shown: the screens are drawn by one thread alone, in the run's order.
// Of the counts it keeps the last of each run of them, which is what the
// window ends up showing.
class ScreenRecording final : public SessionScreens {
 public:
  void ShowNoFiles() override {}
  void ShowTitle() override {}
  void ShowFileStart(std::string_view prepared_name) override {
    steps_.push_back({Step::kFileStart, 0});
    name_ = prepared_name;
  }
  void ShowBackupDone() override { steps_.push_back({Step::kBackupDone, 0}); }
  void ShowReadCount(std::size_t count) override { Count(Step::kReadCount, count); }
  void ShowWriteCount(std::size_t count) override { Count(Step::kWriteCount, count); }
  void ShowSessionEnd() override {}

  // Shows on `screens` what was noted, in the order it was.
  void ShowOn(SessionScreens& screens) const {
    for (const Noted& noted : steps_) {
      switch (noted.step) {
        case Step::kFileStart: screens.ShowFileStart(name_); break;
        case Step::kBackupDone: screens.ShowBackupDone(); break;
        case Step::kReadCount: screens.ShowReadCount(noted.count); break;
        case Step::kWriteCount: screens.ShowWriteCount(noted.count); break;
      }
    }
  }

 private:
  enum class Step { kFileStart, kBackupDone, kReadCount, kWriteCount };
  struct Noted {
    Step step;
    std::size_t count;
  };
  void Count(Step step, std::size_t count) {
    if (!steps_.empty() && steps_.back().step == step) {
      steps_.back().count = count;
    } else {
      steps_.push_back({step, count});
    }
  }

  std::vector<Noted> steps_;
  std::string name_;
};

}  // namespace quorvane::session
