// The built program in a pseudo-terminal of 25 x 80, read through a terminal
// emulator: what a user at a terminal sees. Most runs pause five seconds for
// the title; ctest runs them side by side.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstring>
#include <filesystem>
#include <iterator>
#include <string_view>

#include "support/pty_run.h"
#include "support/screen_checks.h"
#include "support/temp_directory.h"

namespace quorvane {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::ExpectTerminalGivenBack;
using testing::kTitlePause;
using testing::PtyRun;
using testing::RowContains;
using testing::TempDirectory;
using testing::VtermScreen;
using testing::WriteBytes;



TEST(EndToEndTerminal, NoMatchingFilesShowsTheMessageAtOnce) {
  TempDirectory dir;
  PtyRun run(dir.path());
  EXPECT_EQ(run.WaitForExit(), 0);
  EXPECT_LT(PtyRun::Clock::now() - run.started(), kTitlePause) << "no title, no pause";
  EXPECT_EQ(run.Row(1), "");
  EXPECT_EQ(run.Row(2), "   No Matching Files... Quorvane Aborted");
  EXPECT_EQ(run.Row(3), "");
  EXPECT_EQ(run.screen().CursorRow(), 3);
  EXPECT_EQ(run.screen().CursorColumn(), 1);
  ExpectTerminalGivenBack(run);
}

TEST(EndToEndTerminal, ASessionPausesOnTheTitleAndEndsWithTheClosingMessage) {
  TempDirectory dir;
  WriteBytes(dir / "REPORT.PRG", "IF A\r\nX\r\nENDIF\r\n");
  PtyRun run(dir.path());
  EXPECT_EQ(run.WaitForExit(), 0);
  EXPECT_GE(PtyRun::Clock::now() - run.started(), kTitlePause);
  EXPECT_EQ(run.Row(4), "          Quorvane 1.02                 Re-indents .PRG program files");
  EXPECT_EQ(run.Row(14), "                                            Backups: NAME.BAK");
  for (int row = 15; row <= 19; ++row) EXPECT_EQ(run.screen().Text(row, row, 31), std::string(31, ' ') + "\n");
  EXPECT_EQ(run.Row(20), "  Quorvane Session Complete");
  EXPECT_EQ(run.screen().CursorRow(), 23);
  EXPECT_EQ(run.screen().CursorColumn(), 1);
  EXPECT_EQ(run.screen().ScrolledLines(), 0);
  ExpectTerminalGivenBack(run);
  EXPECT_EQ(testing::ReadBytes(dir / "REPORT.PRG"), "IF A\r\n   X\r\nENDIF\r\n");
}

TEST(EndToEndTerminal, TheWindowShowsTheCountersWhileALargeFileRuns) {
  TempDirectory dir;
  WriteBytes(dir / "BIG.PRG", testing::RepeatedLines(1'800'000, "? 1"));
  PtyRun run(dir.path());
  EXPECT_TRUE(run.WaitFor([](const VtermScreen& screen) {
    return RowContains(screen, 14, "╔[ File: BIG.PRG ]") && RowContains(screen, 16, "Reading Line: ");
  })) << run.screen().Text(13, 20, 80);
  EXPECT_TRUE(run.WaitFor([](const VtermScreen& screen) {
    const std::string counter = screen.Text(16, 16, 31).substr(26);  // after "║   Reading Line:"
    return counter.find_first_of("123456789") != std::string::npos;
  })) << run.screen().Text(13, 20, 80);
  EXPECT_EQ(run.screen().Text(19, 19, 31), "      ╚═══════════════════════╝\n");
  EXPECT_EQ(run.WaitForExit(), 0);
  EXPECT_EQ(run.Row(20), "  Quorvane Session Complete");
}

const std::string kBadStopLine =
    "quorvane: BAD.PRG line 1: ENDIF closes a block that is not open; BAD.PRG was left as it was "
    "(its copy is BAD.BAK)";

TEST(EndToEndTerminal, AnErrorWaitsForAKeyTypedAfterThePrompt) {
  TempDirectory dir;
  WriteBytes(dir / "BAD.PRG", "ENDIF\r\n");
  PtyRun run(dir.path());
  ASSERT_TRUE(run.WaitFor([](const VtermScreen& screen) { return RowContains(screen, 4, "Quorvane 1.02"); }));
  run.Send("x");  // during the title: must not end the wait that comes later
  ASSERT_TRUE(run.WaitFor(
      [](const VtermScreen& screen) { return RowContains(screen, 20, "Hit any key to return to system"); }));
  // Written over the row, as on the PC: the end of the title's notice stays right of it.
  EXPECT_EQ(run.Row(18), "Illegal function call in module QUORVANE at address 0007:0001t first.");
  EXPECT_EQ(run.screen().Text(19, 19, 31), "      ╚═══════════════════════╝\n");
  EXPECT_FALSE(run.WaitForExit(500ms)) << "the key typed before the prompt was discarded";

  run.Send("y");
  EXPECT_EQ(run.WaitForExit(), 1);
  // The plain-words line on standard error comes after the screen is given
  // back, from the cursor's final place, and wraps like any terminal text.
  EXPECT_EQ(run.screen().Text(21, 22, 80),
            kBadStopLine.substr(0, 80) + "\n" + kBadStopLine.substr(80) +
                std::string(160 - kBadStopLine.size(), ' ') + "\n");
  EXPECT_EQ(run.Row(18), "Illegal function call in module QUORVANE at address 0007:0001t first.")
      << "the last screen stays readable above it";
  EXPECT_EQ(run.screen().CursorRow(), 23);
  EXPECT_EQ(run.screen().CursorColumn(), 1);
  ExpectTerminalGivenBack(run);
  EXPECT_EQ(testing::ReadBytes(dir / "BAD.PRG"), "ENDIF\r\n");
}

// With -k a stop's report is written into the screen without its key wait,
// the run goes on with the next program, and the one key wait comes after
// the closing screen; the stops are listed again once the screen is given back.
TEST(EndToEndTerminal, KeepGoingWaitsForOneKeyAtTheEndOnly) {
  TempDirectory dir;
  WriteBytes(dir / "BAD.PRG", "ENDIF\r\n");
  WriteBytes(dir / "GOOD.PRG", "  ? x\r\n");
  PtyRun run(dir.path(), {QUORVANE_BINARY, "-k"});
  ASSERT_TRUE(run.WaitFor([](const VtermScreen& screen) {
    return screen.Text(1, 25, 80).find("Hit any key to return to system") != std::string::npos;
  }));
  EXPECT_EQ(testing::ReadBytes(dir / "GOOD.PRG"), "? x\r\n") << "done before the wait";
  const std::string waiting = run.screen().Text(1, 25, 80);
  // The next file's window was drawn over the start of the report's row.
  EXPECT_TRUE(RowContains(run.screen(), 18, "QUORVANE at address 0007:0001")) << waiting;
  EXPECT_NE(waiting.find("Quorvane Session Complete"), std::string::npos) << "the wait after the closing screen";
  EXPECT_FALSE(run.WaitForExit(500ms)) << "waiting for its key";
  run.Send("y");
  EXPECT_EQ(run.WaitForExit(), 1);
  const std::string text = run.screen().Text(1, 25, 80);
  EXPECT_NE(text.find("quorvane: 1 program stopped and the run went on past it:"), std::string::npos) << text;
  ExpectTerminalGivenBack(run);
  EXPECT_EQ(testing::ReadBytes(dir / "BAD.PRG"), "ENDIF\r\n");
}

// Each signal that ends the run gives the terminal back first; the program
// then dies of that signal, before any file is touched.
TEST(EndToEndTerminal, ASignalDuringThePauseEndsTheRunAndGivesTheTerminalBack) {
  const struct {
    const char* what;
    std::string_view key;  // typed at the terminal; empty: the signal is sent
    int signal_number;
  } cases[] = {
      {"Ctrl-C", "\x03", SIGINT},
      {"Ctrl-\\", "\x1c", SIGQUIT},
      {"SIGTERM", "", SIGTERM},
      {"SIGHUP", "", SIGHUP},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDirectory dir;
    WriteBytes(dir / "A.PRG", "X\r\n");
    PtyRun run(dir.path());
    ASSERT_TRUE(run.WaitFor([](const VtermScreen& screen) { return RowContains(screen, 4, "Quorvane 1.02"); }));
    EXPECT_FALSE(run.screen().CursorVisible()) << "hidden while the run lasts";
    EXPECT_NE(run.Settings().c_lflag & ECHO, run.settings_at_start().c_lflag & ECHO) << "echo off";
    if (c.key.empty()) {
      run.Signal(c.signal_number);
    } else {
      run.Send(c.key);
    }
    EXPECT_EQ(run.WaitForExit(), 128 + c.signal_number);
    ExpectTerminalGivenBack(run);
    EXPECT_EQ(testing::ReadBytes(dir / "A.PRG"), "X\r\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1)
        << "no backup, no core file: nothing but A.PRG";
  }
}

// How a run is stopped, and whether it can give the terminal back first.
struct Stop {
  const char* what;
  std::string_view key;  // typed at the terminal; empty: SIGSTOP is sent
  bool gives_terminal_back;
};

constexpr Stop kStops[] = {
    {"Ctrl-Z", "\x1a", true},
    {"SIGSTOP", "", false},  // cannot be caught: the terminal stays as it was
};

// What a shell shows when a job stops and is brought back with fg.
constexpr std::string_view kShellText = "\r\n[1]+  Stopped                 quorvane\r\n$ fg\r\nquorvane\r\n";

bool ShowsShellText(const VtermScreen& screen) {
  const std::string all = screen.Text(1, 25, 80);
  return all.find("Stopped") != std::string::npos || all.find("$ fg") != std::string::npos;
}

// Stops the run, checks the terminal while it is stopped, writes on it as a
// shell does (its text, its own settings back), and continues the run as fg does.
void StopAndContinue(PtyRun& run, const Stop& stop) {
  if (stop.key.empty()) {
    run.Signal(SIGSTOP);
  } else {
    run.Send(stop.key);
  }
  ASSERT_TRUE(run.WaitForStop());
  if (stop.gives_terminal_back) {
    EXPECT_TRUE(run.screen().CursorVisible()) << "the cursor shows while the run is stopped";
    EXPECT_EQ(run.Settings().c_lflag, run.settings_at_start().c_lflag) << "the user's settings";
  }
  run.ShowOnTerminal(kShellText);
  run.SetSettings(run.settings_at_start());
  ASSERT_TRUE(ShowsShellText(run.screen()));
  run.Continue();
}

bool TitleShown(const VtermScreen& screen) {
  return RowContains(screen, 4, "Quorvane 1.02") && RowContains(screen, 18, "line: convert first.");
}

TEST(EndToEndTerminal, AStopDuringThePauseGivesTheTerminalBackAndFgRepaintsTheScreen) {
  // A pause of 10 seconds: the stop lands in it however busy the machine is.
  const testing::ScopedTitlePause pause("182");
  for (const Stop& stop : kStops) {
    SCOPED_TRACE(stop.what);
    TempDirectory dir;
    WriteBytes(dir / "REPORT.PRG", "IF A\r\nX\r\nENDIF\r\n");
    PtyRun run(dir.path());
    ASSERT_TRUE(run.WaitFor(TitleShown));
    const std::string title = run.screen().Text(1, 25, 80);
    const termios in_force = run.Settings();
    StopAndContinue(run, stop);

    // The whole title comes back while the pause still runs, before the window is drawn.
    EXPECT_TRUE(run.WaitFor([&](const VtermScreen& screen) { return screen.Text(1, 25, 80) == title; }))
        << run.screen().Text(1, 25, 80);
    EXPECT_FALSE(run.screen().CursorVisible()) << "hidden again";
    EXPECT_EQ(run.Settings().c_lflag, in_force.c_lflag) << "echo off again";

    EXPECT_EQ(run.WaitForExit(std::chrono::seconds(60)), 0);
    EXPECT_EQ(run.Row(4), "          Quorvane 1.02                 Re-indents .PRG program files");
    EXPECT_EQ(run.Row(20), "  Quorvane Session Complete");
    EXPECT_FALSE(ShowsShellText(run.screen()));
    EXPECT_EQ(run.screen().CursorRow(), 23);
    EXPECT_EQ(run.screen().CursorColumn(), 1);
    ExpectTerminalGivenBack(run);
    EXPECT_EQ(testing::ReadBytes(dir / "REPORT.PRG"), "IF A\r\n   X\r\nENDIF\r\n");
  }
}

TEST(EndToEndTerminal, AStopInTheKeyWaitComesBackToTheSameWaitForOneKey) {
  TempDirectory dir;
  WriteBytes(dir / "BAD.PRG", "ENDIF\r\n");
  PtyRun run(dir.path());
  ASSERT_TRUE(run.WaitFor(
      [](const VtermScreen& screen) { return RowContains(screen, 20, "Hit any key to return to system"); }));
  // The prompt may come in before the rest of that refresh: wait for the report too.
  ASSERT_TRUE(run.WaitFor([](const VtermScreen& screen) {
    return RowContains(screen, 18, "Illegal function call in module QUORVANE") &&
           RowContains(screen, 19, "╚═══════════════════════╝");
  }));
  const std::string report = run.screen().Text(1, 25, 80);
  StopAndContinue(run, kStops[0]);

  EXPECT_TRUE(run.WaitFor([&](const VtermScreen& screen) { return screen.Text(1, 25, 80) == report; }))
      << run.screen().Text(1, 25, 80);
  EXPECT_EQ(run.Settings().c_lflag & ECHO, 0u) << "no echo again";
  EXPECT_FALSE(run.WaitForExit(500ms)) << "still waiting for its key";

  run.Send("y");  // one key, no Enter
  EXPECT_EQ(run.WaitForExit(), 1);
  EXPECT_EQ(run.screen().CursorRow(), 23) << "below the report, the key wait and the stop's line";
  ExpectTerminalGivenBack(run);
  EXPECT_EQ(testing::ReadBytes(dir / "BAD.PRG"), "ENDIF\r\n");
}

// Ctrl-C and Ctrl-\\ at "Hit any key" are keys: the report and the stop line
// stand, and the status is the stop's, not a signal's.
TEST(EndToEndTerminal, CtrlCOrCtrlBackslashInTheKeyWaitIsTheKey) {
  const testing::ScopedTitlePause pause("0");
  for (const std::string_view key : {std::string_view("\x03"), std::string_view("\x1c")}) {
    SCOPED_TRACE(key == "\x03" ? "Ctrl-C" : "Ctrl-\\");
    TempDirectory dir;
    WriteBytes(dir / "BAD.PRG", "ENDIF\r\n");
    PtyRun run(dir.path());
    // Ctrl-C is the key from the moment the prompt shows.
    ASSERT_TRUE(run.WaitFor(
        [](const VtermScreen& screen) { return RowContains(screen, 20, "Hit any key to return to system"); }));
    run.Send(key);
    EXPECT_EQ(run.WaitForExit(), 1);
    EXPECT_TRUE(RowContains(run.screen(), 21, "quorvane: BAD.PRG line 1: ENDIF closes a block"))
        << run.screen().Text(18, 24, 80);
    ExpectTerminalGivenBack(run);
  }
}

// A signal sent at "Hit any key" (kill, a CI cancel) ends the wait as a key
// does: the screen is given back and the stop line written, and only then
// does the program die of that signal.
TEST(EndToEndTerminal, ASignalInTheKeyWaitWritesTheStopLineThenEndsTheRun) {
  const testing::ScopedTitlePause pause("0");
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(strsignal(signal_number));
    TempDirectory dir;
    WriteBytes(dir / "BAD.PRG", "ENDIF\r\n");
    PtyRun run(dir.path());
    ASSERT_TRUE(run.WaitFor(
        [](const VtermScreen& screen) { return RowContains(screen, 20, "Hit any key to return to system"); }));
    run.Signal(signal_number);
    EXPECT_EQ(run.WaitForExit(), 128 + signal_number);
    EXPECT_EQ(run.screen().Text(21, 22, 80),
              kBadStopLine.substr(0, 80) + "\n" + kBadStopLine.substr(80) +
                  std::string(160 - kBadStopLine.size(), ' ') + "\n");
    EXPECT_TRUE(RowContains(run.screen(), 18, "Illegal function call in module QUORVANE"))
        << "the report stays readable above it";
    EXPECT_EQ(run.screen().CursorRow(), 23);
    EXPECT_EQ(run.screen().CursorColumn(), 1);
    ExpectTerminalGivenBack(run);
    EXPECT_EQ(testing::ReadBytes(dir / "BAD.PRG"), "ENDIF\r\n");
  }
}

// A terminal that takes no cursor codes (TERM=dumb, or no TERM at all) gets
// what a file gets: no screens, the report as plain lines, no key wait.
TEST(EndToEndTerminal, ADumbTerminalGetsNoScreensAndNoKeyWait) {
  for (const char* term : {"dumb", ""}) {
    SCOPED_TRACE(std::string("TERM=") + term);
    setenv("QUORVANE_PTY_TERM", term, 1);
    TempDirectory dir;
    WriteBytes(dir / "A.PRG", "IF A\r\nX\r\nENDIF\r\n");
    WriteBytes(dir / "BAD.PRG", "ENDIF\r\n");
    PtyRun run(dir.path());
    EXPECT_EQ(run.WaitForExit(), 1) << "no key to wait for";
    unsetenv("QUORVANE_PTY_TERM");
    EXPECT_LT(PtyRun::Clock::now() - run.started(), kTitlePause) << "no title, no pause";
    const std::string shown = run.screen().Text(1, 25, 80);
    EXPECT_EQ(shown.find("Quorvane 1.02"), std::string::npos) << "no title screen";
    EXPECT_EQ(shown.find("Hit any key"), std::string::npos);
    EXPECT_NE(shown.find("Illegal function call in module QUORVANE at address 0007:0001"), std::string::npos)
        << shown;
    EXPECT_EQ(testing::ReadBytes(dir / "A.PRG"), "IF A\r\n   X\r\nENDIF\r\n");
    EXPECT_NE(shown.find("quorvane: BAD.PRG line 1: ENDIF"), std::string::npos) << "the stop line";
    EXPECT_EQ(run.output().find('\x1b'), std::string::npos)
        << "not one escape: " << ::testing::PrintToString(run.output());
    ExpectTerminalGivenBack(run);
  }
}

// A terminal smaller than 80 x 25 shows the part of the screen that fits,
// and the shell's next prompt comes on a clean row below it, never on the
// closing message; after an interrupt too.
TEST(EndToEndTerminal, OnASmallTerminalThePromptLandsBelowTheScreensText) {
  const testing::ScopedTitlePause pause("0");
  const struct {
    int rows;
    int columns;
    int closing_row;  // where "Quorvane Session Complete" ends up; 0: below the terminal's last row
    int cursor_row;
  } cases[] = {
      {20, 60, 19, 20},  // the closing row is the last: scrolled up one under it
      {24, 80, 20, 23},  // the cursor's row fits: nothing scrolls
      {25, 60, 20, 23},
      {23, 80, 20, 23},
      {22, 80, 19, 22},
      {21, 79, 19, 21},
      {15, 40, 0, 15},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.columns) + " x " + std::to_string(c.rows));
    TempDirectory dir;
    WriteBytes(dir / "A.PRG", "IF A\r\nX\r\nENDIF\r\n");
    PtyRun run(dir.path(), {QUORVANE_BINARY}, c.rows, c.columns);
    EXPECT_EQ(run.WaitForExit(), 0);
    const std::string all = run.screen().Text(1, c.rows, c.columns);
    if (c.closing_row > 0) {
      EXPECT_EQ(run.screen().Text(c.closing_row, c.closing_row, c.columns).substr(0, 27),
                "  Quorvane Session Complete")
          << all;
    }
    EXPECT_EQ(run.screen().CursorRow(), c.cursor_row) << all;
    EXPECT_EQ(run.screen().CursorColumn(), 1);
    EXPECT_EQ(run.screen().Text(c.cursor_row, c.cursor_row, c.columns),
              std::string(static_cast<std::size_t>(c.columns), ' ') + "\n")
        << "a clean row for the prompt";
    ExpectTerminalGivenBack(run);
  }
}

TEST(EndToEndTerminal, AfterAnInterruptThePromptLandsBelowTheScreensText) {
  TempDirectory dir;
  WriteBytes(dir / "A.PRG", "X\r\n");
  PtyRun run(dir.path());
  ASSERT_TRUE(run.WaitFor([](const VtermScreen& screen) { return RowContains(screen, 4, "Quorvane 1.02"); }));
  run.Send("\x03");
  EXPECT_EQ(run.WaitForExit(), 128 + SIGINT);
  EXPECT_EQ(run.screen().CursorRow(), 25);
  EXPECT_EQ(run.screen().CursorColumn(), 1);
  EXPECT_EQ(run.Row(25), "") << "below the screen's text, not in its window";
  EXPECT_TRUE(RowContains(run.screen(), 3, "Quorvane 1.02")) << "the screen moved up one row, whole";
  ExpectTerminalGivenBack(run);
}

}  // namespace
}  // namespace quorvane
