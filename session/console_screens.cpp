#include "session/console_screens.h"

#include <string>

#include "session/pause.h"
#include "session/title_screen.h"

namespace quorvane::session {
namespace {

// The progress window: interior rows 15 to 18, columns 8 to 30, double frame.
constexpr int kWindowLeft = 8;
constexpr int kWindowTop = 15;
constexpr int kWindowRight = 30;
constexpr int kWindowBottom = 18;
constexpr int kDoubleFrame = 2;
constexpr int kPlainWindow = 0;  // no growth, no shadow
constexpr int kLightGrey = 7;
constexpr int kBlack = 0;

constexpr int kNoticeRow = 16;
constexpr int kReadRow = 16;
constexpr int kWriteRow = 17;
constexpr int kLabelColumn = 11;
constexpr int kCountColumn = 24;
constexpr std::uint32_t kTitleSeconds = 5;

}  // namespace

ConsoleScreens::ConsoleScreens(platform::EmulatedVideoAdapter& adapter, platform::TickClock& clock,
                               platform::ScreenDisplay& display)
    : adapter_(adapter), clock_(clock), display_(display), console_(adapter), window_(adapter) {}

void ConsoleScreens::BeginScreen() {
  adapter_.SetCursorShown(false);
  console_.ClearScreen();
}

void ConsoleScreens::ShowNoFiles() {
  DrawPendingCounts();
  BeginScreen();
  console_.PrintText("", true);
  console_.PrintText("   No Matching Files... Quorvane Aborted", true);
  display_.Update();
}

void ConsoleScreens::ShowTitle() {
  DrawPendingCounts();
  BeginScreen();
  DrawTitleScreen(console_, backups_);
  display_.UpdateNow();
  if (title_pause_ticks_) {
    PauseTicks(clock_, *title_pause_ticks_, display_);
  } else {
    PauseSeconds(clock_, kTitleSeconds, display_);
  }
}

void ConsoleScreens::ShowFileStart(std::string_view prepared_name) {
  DrawPendingCounts();
  const std::string title = " File: " + std::string(prepared_name) + " ";
  window_.DrawFramedWindow(kWindowLeft, kWindowTop, kWindowRight, kWindowBottom, title,
                           kDoubleFrame, kPlainWindow, kLightGrey, kBlack, 0);
  console_.MoveCursor(kNoticeRow, 12);
  console_.PrintText("Creating Backup", false);
  display_.UpdateNow();  // the notice stands while the copy runs
}

void ConsoleScreens::ShowBackupDone() {
  DrawPendingCounts();
  console_.MoveCursor(kNoticeRow, 12);
  console_.PrintBlanks(15);
  console_.MoveCursor(kReadRow, kLabelColumn);
  console_.PrintText("Reading Line:", false);
  console_.MoveCursor(kWriteRow, kLabelColumn);
  console_.PrintText("Writing Line:", false);
  display_.Update();
}

// A count that no refresh would show yet is only noted: formatting it costs
// more than the line it counts. The last one noted is drawn before the next
// count that is shown, before any other screen and before a report.
void ConsoleScreens::ShowReadCount(std::size_t count) { NoteCount(pending_read_, count); }

void ConsoleScreens::ShowWriteCount(std::size_t count) { NoteCount(pending_write_, count); }

void ConsoleScreens::NoteCount(std::optional<std::size_t>& pending, std::size_t count) {
  pending = count;
  if (display_.RefreshDue()) {
    DrawPendingCounts();
    display_.Update();
  }
}

// The read count first: in a file every line is read before one is written,
// so the console cursor ends where the last count drawn in turn leaves it.
void ConsoleScreens::DrawPendingCounts() {
  DrawCount(kReadRow, pending_read_);
  DrawCount(kWriteRow, pending_write_);
}

void ConsoleScreens::DrawCount(int row, std::optional<std::size_t>& pending) {
  if (!pending) return;
  console_.MoveCursor(row, kCountColumn);
  console_.PrintNumber(*pending);
  pending.reset();
}

void ConsoleScreens::ShowSessionEnd() {
  DrawPendingCounts();
  for (int row = 14; row <= 20; ++row) {
    console_.MoveCursor(row, 1);
    console_.PrintBlanks(31);
  }
  console_.MoveCursor(20, 1);
  console_.PrintText("  Quorvane Session Complete", true);
  console_.PrintText("", true);
  console_.PrintText("", true);
  display_.Update();
}

void ConsoleScreens::EndOfRun() {
  DrawPendingCounts();
  adapter_.SetCursorShown(true);
  display_.Close();
}

}  // namespace quorvane::session
