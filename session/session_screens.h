#pragma once

#include <cstddef>
#include <string_view>

namespace quorvane::session {

// The nine points at which the driver hands over to the screens. The driver's
// work never depends on what they do.
class SessionScreens {
 public:
  virtual ~SessionScreens() = default;
  virtual void ShowNoFiles() = 0;                               // no file matched
  virtual void ShowTitle() = 0;                                 // names collected; pauses
  virtual void ShowFileStart(std::string_view prepared_name) = 0;  // before the backup
  virtual void ShowBackupDone() = 0;
  virtual void ShowReadCount(std::size_t count) = 0;   // every tenth line, and at the end
  virtual void ShowWriteCount(std::size_t count) = 0;  // every tenth line, and at the end
  virtual void ShowSessionEnd() = 0;
};

// Screens that show nothing.
class NoScreens final : public SessionScreens {
 public:
  void ShowNoFiles() override {}
  void ShowTitle() override {}
  void ShowFileStart(std::string_view) override {}
  void ShowBackupDone() override {}
  void ShowReadCount(std::size_t) override {}
  void ShowWriteCount(std::size_t) override {}
  void ShowSessionEnd() override {}
};

}  // namespace quorvane::session
