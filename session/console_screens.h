#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/emulated_video_adapter.h"
#include "platform/screen_display.h"
#include "platform/tick_clock.h"
#include "session/console.h"
#include "session/session_screens.h"
#include "window/framed_window.h"

namespace quorvane::session {

// The session's screens on the emulated PC screen: the no-files message, the
// title with its pause, a framed window per file with the backup notice and
// the counters, and the closing message. Everything is written in attribute
// 07h; the display's cursor stays hidden from the first screen output until
// EndOfRun shows it at the console cursor.
class ConsoleScreens final : public SessionScreens {
 public:
  ConsoleScreens(platform::EmulatedVideoAdapter& adapter, platform::TickClock& clock,
                 platform::ScreenDisplay& display);

  void ShowNoFiles() override;
  void ShowTitle() override;
  void ShowFileStart(std::string_view prepared_name) override;
  void ShowBackupDone() override;
  void ShowReadCount(std::size_t count) override;
  void ShowWriteCount(std::size_t count) override;
  void ShowSessionEnd() override;

  // The run is over, whichever way: the cursor shows at the console cursor.
  void EndOfRun();

  // The title's pause in ticks of the PC clock instead of its five seconds:
  // for tests that must not race it, or must not wait for it.
  void SetTitlePauseTicks(std::uint32_t ticks) { title_pause_ticks_ = ticks; }
  // Whether the title tells of backups (false under --no-backup).
  void SetBackups(bool backups) { backups_ = backups; }

  // The console, for the report: it writes over the screen as it stands, so
  // counts still pending are drawn first.
  Console& console() { return console_; }
  void DrawPendingCounts();

 private:
  // Clears the screen and hides the cursor for the rest of the run.
  void BeginScreen();
  void NoteCount(std::optional<std::size_t>& pending, std::size_t count);
  void DrawCount(int row, std::optional<std::size_t>& pending);

  platform::EmulatedVideoAdapter& adapter_;
  platform::TickClock& clock_;
  platform::ScreenDisplay& display_;
  Console console_;
  window::FramedWindow window_;
  std::optional<std::uint32_t> title_pause_ticks_;  // none: the title's five seconds
  bool backups_ = true;
  std::optional<std::size_t> pending_read_;   // noted, not yet drawn
  std::optional<std::size_t> pending_write_;
};

}  // namespace quorvane::session
