// quorvane.exe, the Windows build, under Wine and seen from the Linux side:
// in a pseudo-terminal of 25 x 80 read through a terminal emulator, Wine's
// console turning the program's cell calls into the terminal's text, and
// redirected, for the bytes it leaves. The screens and the bytes must be
// those of the Linux binary.
#include <gtest/gtest.h>

#include <termios.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/pty_run.h"
#include "support/screen_checks.h"
#include "support/run_program.h"
#include "support/temp_directory.h"

namespace quorvane {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::ExpectTerminalGivenBack;
using testing::kTitlePause;
using testing::PtyRun;
using testing::RowContains;
using testing::ReadBytes;
using testing::TempDirectory;
using testing::VtermScreen;
using testing::WriteBytes;

// Windows ends a program on Ctrl-C with STATUS_CONTROL_C_EXIT (C000013Ah),
// which comes back from Wine as its lowest byte.
constexpr int kControlCExit = 0x3A;

std::vector<std::string> WindowsProgram() { return {QUORVANE_WINE_RUN, QUORVANE_WINDOWS_BINARY}; }


bool TitleShown(const VtermScreen& screen) { return RowContains(screen, 4, "Quorvane 1.02"); }

TEST(EndToEndWine, ASessionShowsTheTitleAndEndsWithTheClosingMessage) {
  TempDirectory dir;
  WriteBytes(dir / "REPORT.PRG", "IF A\r\nX\r\nENDIF\r\n");
  PtyRun run(dir.path(), WindowsProgram());
  ASSERT_TRUE(run.WaitFor(TitleShown, 60s)) << run.screen().Text(1, 25, 80);
  EXPECT_FALSE(run.screen().CursorVisible()) << "hidden while the run lasts";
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
  EXPECT_EQ(ReadBytes(dir / "REPORT.PRG"), "IF A\r\n   X\r\nENDIF\r\n");
  EXPECT_EQ(ReadBytes(dir / "REPORT.BAK"), "IF A\r\nX\r\nENDIF\r\n");
}

TEST(EndToEndWine, TheWindowShowsTheCountersWhileALargeFileRuns) {
  TempDirectory dir;
  WriteBytes(dir / "BIG.PRG", testing::RepeatedLines(1'800'000, "? 1"));
  PtyRun run(dir.path(), WindowsProgram());
  EXPECT_TRUE(run.WaitFor([](const VtermScreen& screen) {
    return RowContains(screen, 14, "╔[ File: BIG.PRG ]") && RowContains(screen, 16, "Reading Line: ");
  }, 60s)) << run.screen().Text(13, 20, 80);
  EXPECT_TRUE(run.WaitFor([](const VtermScreen& screen) {
    const std::string counter = screen.Text(16, 16, 31).substr(26);  // after "║   Reading Line:"
    return counter.find_first_of("123456789") != std::string::npos;
  }, 60s)) << run.screen().Text(13, 20, 80);
  EXPECT_EQ(run.screen().Text(19, 19, 31), "      ╚═══════════════════════╝\n");
  EXPECT_EQ(run.WaitForExit(120s), 0);
  EXPECT_EQ(run.Row(20), "  Quorvane Session Complete");
}

TEST(EndToEndWine, AnErrorWaitsForAKeyTypedAfterThePrompt) {
  const std::string stop_line =
      "quorvane: BAD.PRG line 1: ENDIF closes a block that is not open; BAD.PRG was left as it was "
      "(its copy is BAD.BAK)";
  TempDirectory dir;
  WriteBytes(dir / "BAD.PRG", "ENDIF\r\n");
  PtyRun run(dir.path(), WindowsProgram());
  ASSERT_TRUE(run.WaitFor(TitleShown, 60s)) << run.screen().Text(1, 25, 80);
  run.Send("x");  // during the title: must not end the wait that comes later
  ASSERT_TRUE(run.WaitFor(
      [](const VtermScreen& screen) { return RowContains(screen, 20, "Hit any key to return to system"); }))
      << run.screen().Text(1, 25, 80);
  EXPECT_EQ(run.Row(18), "Illegal function call in module QUORVANE at address 0007:0001t first.");
  EXPECT_EQ(run.screen().Text(19, 19, 31), "      ╚═══════════════════════╝\n");
  EXPECT_FALSE(run.WaitForExit(500ms)) << "the key typed before the prompt was discarded";

  run.Send("y");
  EXPECT_EQ(run.WaitForExit(), 1);
  EXPECT_EQ(run.screen().Text(21, 22, 80),
            stop_line.substr(0, 80) + "\n" + stop_line.substr(80) + std::string(160 - stop_line.size(), ' ') + "\n");
  EXPECT_EQ(run.Row(18), "Illegal function call in module QUORVANE at address 0007:0001t first.")
      << "the last screen stays readable above it";
  EXPECT_EQ(run.screen().CursorRow(), 23);
  EXPECT_EQ(run.screen().CursorColumn(), 1);
  ExpectTerminalGivenBack(run);
  EXPECT_EQ(ReadBytes(dir / "BAD.PRG"), "ENDIF\r\n");
}

// At "Hit any key" Ctrl-C is the key: the stop line stands, the status is the stop's.
TEST(EndToEndWine, CtrlCInTheKeyWaitIsTheKey) {
  const testing::ScopedTitlePause pause("0");
  TempDirectory dir;
  WriteBytes(dir / "BAD.PRG", "ENDIF\r\n");
  PtyRun run(dir.path(), WindowsProgram());
  // Ctrl-C is the key from the moment the prompt shows.
  ASSERT_TRUE(run.WaitFor([&](const VtermScreen& screen) {
    return RowContains(screen, 20, "Hit any key to return to system");
  }, 60s)) << run.screen().Text(1, 25, 80);
  run.Send("\x03");
  EXPECT_EQ(run.WaitForExit(), 1);
  EXPECT_TRUE(RowContains(run.screen(), 21, "quorvane: BAD.PRG line 1: ENDIF closes a block"))
      << run.screen().Text(18, 24, 80);
  ExpectTerminalGivenBack(run);
}

TEST(EndToEndWine, CtrlCDuringThePauseEndsTheRunAndGivesTheConsoleBack) {
  TempDirectory dir;
  WriteBytes(dir / "A.PRG", "X\r\n");
  PtyRun run(dir.path(), WindowsProgram());
  ASSERT_TRUE(run.WaitFor(TitleShown, 60s)) << run.screen().Text(1, 25, 80);
  run.Send("\x03");
  EXPECT_EQ(run.WaitForExit(), kControlCExit);
  EXPECT_LT(PtyRun::Clock::now() - run.started(), kTitlePause + 2s) << "the pause did not run out first";
  ExpectTerminalGivenBack(run);
  EXPECT_EQ(run.Row(3), "          Quorvane 1.02                 Re-indents .PRG program files")
      << "the screen stays as it was, one row up";
  EXPECT_EQ(run.screen().CursorRow(), 25) << "the prompt's row is below the screen's text";
  EXPECT_EQ(run.Row(25), "");
  EXPECT_EQ(ReadBytes(dir / "A.PRG"), "X\r\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1)
      << "no backup, no lock file: nothing but A.PRG";
}

// Ctrl-C while a file is rewritten takes effect once it is closed: the file
// is whole, the run ends there, and the next file is not touched.
TEST(EndToEndWine, CtrlCDuringARewriteTakesEffectOnceTheFileIsClosed) {
  TempDirectory dir;
  const std::string original = testing::RepeatedLines(1'800'000, "  ? 1");
  WriteBytes(dir / "BIG.PRG", original);
  WriteBytes(dir / "Z.PRG", "  X\r\n");
  PtyRun run(dir.path(), WindowsProgram());
  ASSERT_TRUE(run.WaitFor([](const VtermScreen& screen) {
    const std::string counter = screen.Text(17, 17, 31).substr(26);  // after "║   Writing Line:"
    return RowContains(screen, 14, "BIG.PRG") && counter.find_first_of("123456789") != std::string::npos;
  }, 60s)) << run.screen().Text(13, 20, 80);
  run.Send("\x03");
  EXPECT_EQ(run.WaitForExit(120s), kControlCExit);
  ExpectTerminalGivenBack(run);
  // Compared whole, without printing ten megabytes on a failure.
  const std::string rewritten = ReadBytes(dir / "BIG.PRG");
  EXPECT_EQ(rewritten.size(), 1'800'000u * 5) << "rewritten whole";
  EXPECT_TRUE(rewritten == testing::RepeatedLines(1'800'000, "? 1"));
  EXPECT_TRUE(ReadBytes(dir / "BIG.BAK") == original);
  EXPECT_FALSE(fs::exists(dir / ".quorvane-rewrite")) << "its marker removed";
  EXPECT_EQ(ReadBytes(dir / "Z.PRG"), "  X\r\n") << "the run ended before the next file";
  EXPECT_FALSE(fs::exists(dir / "Z.BAK"));
}

// Every file a directory holds, name to bytes.
std::map<std::string, std::string> Contents(const fs::path& directory) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(directory)) {
    files[entry.path().filename().string()] = ReadBytes(entry.path());
  }
  return files;
}

// The same samples, one copy run by the Linux binary and one by quorvane.exe:
// the same files with the same bytes and, to Windows' 100 ns, the same times.
TEST(EndToEndWine, ASampleRunLeavesTheSameBytesAsTheLinuxBinary) {
  TempDirectory linux_dir;
  TempDirectory windows_dir;
  for (const auto& entry : fs::directory_iterator(QUORVANE_SAMPLES_DIR)) {
    if (!entry.is_regular_file()) continue;
    for (const TempDirectory* dir : {&linux_dir, &windows_dir}) {
      fs::copy_file(entry.path(), dir->path() / entry.path().filename());
      testing::SetModificationTime(dir->path() / entry.path().filename(), {631152000, 123456700});
    }
  }
  const testing::ProgramRun linux_run = testing::RunQuorvaneIn(linux_dir.path());
  testing::RunOptions windows;
  windows.command = WindowsProgram();
  const testing::ProgramRun windows_run = testing::RunQuorvaneIn(windows_dir.path(), windows);
  EXPECT_EQ(linux_run.exit_status, 0) << linux_run.errors;
  EXPECT_EQ(windows_run.exit_status, 0) << windows_run.errors;
  EXPECT_EQ(windows_run.output, linux_run.output) << "nothing on standard output but a report";

  const auto linux_files = Contents(linux_dir.path());
  const auto windows_files = Contents(windows_dir.path());
  EXPECT_EQ(windows_files, linux_files);
  ASSERT_EQ(linux_files.size(), 10u) << "five programs and their backups";
  for (const auto& [name, bytes] : linux_files) {
    SCOPED_TRACE(name);
    const platform::FileStamp linux_time = testing::StampOf(linux_dir / name);
    const platform::FileStamp windows_time = testing::StampOf(windows_dir / name);
    if (fs::exists(fs::path(QUORVANE_SAMPLES_DIR) / "expected" / name)) {
      EXPECT_EQ(bytes, ReadBytes(fs::path(QUORVANE_SAMPLES_DIR) / "expected" / name));
      continue;
    }
    EXPECT_EQ(linux_time.seconds, 631152000) << "a backup keeps its program's time";
    EXPECT_EQ(windows_time.seconds, linux_time.seconds);
    EXPECT_EQ(windows_time.nanoseconds, linux_time.nanoseconds);
  }
}

// Two programs that differ only in case, as Linux keeps them and Windows
// cannot tell apart: their backups would be one file, so the run stops before
// the second is cut, and the first one's original stays in its backup.
TEST(EndToEndWine, TwoProgramsNeverShareOneBackup) {
  TempDirectory dir;
  const std::string upper = "  IF A\r\nX\r\nENDIF\r\n";
  const std::string lower = "  do while .t.\r\ny\r\nenddo\r\n";
  WriteBytes(dir / "A.PRG", upper);
  WriteBytes(dir / "a.prg", lower);
  testing::RunOptions windows;
  windows.command = WindowsProgram();
  windows.timeout = 120s;
  const testing::ProgramRun run = testing::RunQuorvaneIn(dir.path(), windows);
  EXPECT_EQ(run.exit_status, 1) << run.output << run.errors;
  EXPECT_NE(run.errors.find("is the one this run made of A.PRG"), std::string::npos) << run.errors;
  EXPECT_EQ(ReadBytes(dir / "A.PRG"), "IF A\r\n   X\r\nENDIF\r\n");
  EXPECT_EQ(ReadBytes(dir / "A.BAK"), upper) << "the first program's original is not lost";
  EXPECT_EQ(ReadBytes(dir / "a.prg"), lower) << "the second is not cut";
}

// Paths as Windows users write them: '\\' between folders, a drive letter
// (Wine's Z: is the Linux root). Names are shown as given, with '\\' added
// between a folder and its files; a patch has '/' on every host.
TEST(EndToEndWine, PathsWithBackslashesAndADriveLetter) {
  TempDirectory dir;
  fs::create_directories(dir / "project" / "src" / "deep");
  const std::string changes = "IF A\r\nX\r\nENDIF\r\n";
  WriteBytes(dir / "project" / "A.PRG", changes);
  WriteBytes(dir / "project" / "src" / "B.PRG", "IF A\r\n   X\r\nENDIF\r\n");
  WriteBytes(dir / "project" / "src" / "deep" / "C.PRG", changes);
  WriteBytes(dir / "project" / "NOTES.TXT", "not a program");
  testing::RunOptions windows;
  windows.command = WindowsProgram();
  windows.timeout = 120s;

  windows.arguments = {"--check", "-r", "project\\src"};
  const testing::ProgramRun check = testing::RunQuorvaneIn(dir.path(), windows);
  EXPECT_EQ(check.exit_status, 1) << check.errors;
  EXPECT_EQ(check.output, "project\\src\\deep\\C.PRG: would be re-indented\r\n");

  windows.arguments = {"--diff", "project\\src\\deep\\C.PRG"};
  const testing::ProgramRun diff = testing::RunQuorvaneIn(dir.path(), windows);
  EXPECT_NE(diff.output.find("--- a/project/src/deep/C.PRG\n+++ b/project/src/deep/C.PRG\n"), std::string::npos)
      << diff.output;

  windows.arguments = {"project\\NOTES.TXT"};
  const testing::ProgramRun refused = testing::RunQuorvaneIn(dir.path(), windows);
  EXPECT_EQ(refused.exit_status, 2);
  EXPECT_NE(refused.errors.find("project\\NOTES.TXT: not a *.prg program"), std::string::npos) << refused.errors;

  std::string drive_path = "Z:" + (dir / "project").string();
  std::replace(drive_path.begin(), drive_path.end(), '/', '\\');
  windows.arguments = {"-r", drive_path};
  const testing::ProgramRun run = testing::RunQuorvaneIn(dir.path(), windows);
  EXPECT_EQ(run.exit_status, 0) << run.output << run.errors;
  EXPECT_EQ(ReadBytes(dir / "project" / "A.PRG"), "IF A\r\n   X\r\nENDIF\r\n");
  EXPECT_EQ(ReadBytes(dir / "project" / "src" / "deep" / "C.PRG"), "IF A\r\n   X\r\nENDIF\r\n");
  EXPECT_EQ(ReadBytes(dir / "project" / "src" / "deep" / "C.BAK"), changes);
}

}  // namespace
}  // namespace quorvane
