#include "session/session_driver.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "session/session_driver_fixture.h"
#include "support/temp_directory.h"

namespace quorvane::session {
namespace {

namespace fs = std::filesystem;
using quorvane::testing::DosText;
using quorvane::testing::ReadBytes;
using quorvane::testing::WriteBytes;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

using quorvane::testing::RepeatedLines;

// A count is shown after each tenth line and once more at the end, for reading and for writing. So
// 25 lines give 10, 20, 25; 9 lines give only the closing 9; 10 lines give 10 twice, for the tenth
// line and for the end; and an empty file still shows its 0.
TEST_F(SessionDriverTest, ScreenPointsFollowTheLineCounts) {
  const struct {
    std::size_t lines;
    std::vector<std::string> points;
  } cases[] = {
      {0, {"S1", "S2 F.PRG", "S3", "R 0", "W 0", "S8"}},
      {9, {"S1", "S2 F.PRG", "S3", "R 9", "W 9", "S8"}},
      {10, {"S1", "S2 F.PRG", "S3", "R 10", "R 10", "W 10", "W 10", "S8"}},
      {25, {"S1", "S2 F.PRG", "S3", "R 10", "R 20", "R 25", "W 10", "W 20", "W 25", "S8"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines);
    // The points pile up from run to run, and the match below is exact.
    screens.points.clear();
    WriteBytes(*this / "f.prg", RepeatedLines(c.lines, "X"));
    EXPECT_EQ(Run(), kExitFinished);
    EXPECT_THAT(screens.points, ElementsAreArray(c.points));
    EXPECT_EQ(ReadBytes(*this / "f.prg"), RepeatedLines(c.lines, "X"));
  }
  EXPECT_THAT(transcript.text, IsEmpty());
}

// Directories of one run share its title and closing screen; the window
// names each file as a run in its directory would, and CaseOpenFlag starts
// clear in each directory.
TEST_F(SessionDriverTest, SeveralDirectoriesShareTheScreensButNotTheCaseFlag) {
  for (const char* sub : {"one", "none", "two", "three"}) fs::create_directories(dir / sub);
  WriteBytes(*this / "one/b.prg", "do case\r\n");
  WriteBytes(*this / "one/c.prg", "case x\r\n");  // in place, thanks to b.prg's DO CASE
  WriteBytes(*this / "two/d.prg", "x\r\n");
  WriteBytes(*this / "three/c.prg", "case x\r\n");
  // An empty list takes the programs found in the directory, while "two/" names its one program
  // itself. The directory without programs adds no point, not even S0, because the run as a whole
  // has work to do.
  units = {{"one/", {}, "one"}, {"none/", {}, "none"}, {"two/", {"two/d.prg"}, "two/d.prg"}};
  EXPECT_EQ(Run(), kExitFinished) << transcript.text;
  EXPECT_THAT(screens.points, ElementsAre("S1", "S2 B.PRG", "S3", "R 1", "W 1", "S2 C.PRG", "S3", "R 1", "W 1",
                                          "S2 D.PRG", "S3", "R 1", "W 1", "S8"));
  EXPECT_TRUE(fs::exists(dir / "one" / "c.bak"));

  // With the flag clear, a CASE on the first line has no indent to take back, so three/c.prg stops
  // the run and keeps its bytes.
  units = {{"one/", {}, "one"}, {"three/", {}, "three"}};
  EXPECT_EQ(Run(), kExitFailed);
  EXPECT_EQ(ReadBytes(dir / "three" / "c.prg"), "case x\r\n");
}

// The copy's one read serves the reading and the comparison of a program it
// can hold; one too large to hold is read again in blocks, and compared with
// the file. Both leave the same bytes.
TEST_F(SessionDriverTest, AProgramIsReadOnceByItsCopyUnlessTooLargeToHold) {
  const std::string text = RepeatedLines(300, "  ? x");  // 2100 bytes: five blocks of 512
  const struct {
    const char* what;
    std::size_t limit;
    std::vector<std::size_t> reads;
  } cases[] = {
      {"held", files::kHeldCopyLimit, {2100}},
      // The copy's read, the reading's blocks, the comparison's first block (the first line differs).
      {"too large to hold", 0, {2100, 512, 512, 512, 512, 52, 0, 512}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(*this / "A.BAK");
    WriteBytes(*this / "A.PRG", text);
    host = {};
    held_copy_limit = c.limit;
    ASSERT_EQ(Run(), kExitFinished) << transcript.text;
    EXPECT_THAT(host.reads, ElementsAreArray(c.reads));
    EXPECT_EQ(ReadBytes(*this / "A.PRG"), RepeatedLines(300, "? x"));
    EXPECT_EQ(ReadBytes(*this / "A.BAK"), text);
  }
}

// The copy of a held program is finished while the program is read: a copy
// that fails is reported as such, as when it failed before the reading,
// also when the reading stops the run too, and nothing is touched.
TEST_F(SessionDriverTest, ACopyThatFailsWhileTheProgramIsReadIsTheStop) {
  using quorvane::testing::DiskFull;
  const std::string unbalanced = RepeatedLines(300, "  ? x") + "ENDIF\r\n";
  const struct {
    const char* what;
    std::string text;
    std::string earlier_backup;  // none when empty
  } cases[] = {
      {"a program that would be rewritten", RepeatedLines(300, "  ? x"), ""},
      {"a program whose blocks do not balance", unbalanced, ""},
      {"one that does not balance, with an earlier backup", unbalanced, "an earlier original"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(*this / "A.BAK");
    if (!c.earlier_backup.empty()) WriteBytes(*this / "A.BAK", c.earlier_backup);
    WriteBytes(*this / "A.PRG", c.text);
    host = {};
    host.write_fault = {1, DiskFull()};  // the copy's one write
    transcript.text.clear();
    EXPECT_EQ(Run(), kExitFailed);
    EXPECT_EQ(transcript.text, Report("Disk full", "0002:001C"));
    EXPECT_EQ(ReadBytes(*this / "A.PRG"), c.text);
    if (c.earlier_backup.empty()) {
      EXPECT_THAT(Entries(), ElementsAre("A.PRG")) << "no backup, no temporary copy";
    } else {
      EXPECT_THAT(Entries(), ElementsAre("A.BAK", "A.PRG")) << "no temporary copy";
      EXPECT_EQ(ReadBytes(*this / "A.BAK"), c.earlier_backup);
    }
    EXPECT_EQ(host.open_handles, 0u);
  }
}

TEST_F(SessionDriverTest, WithoutMatchingFilesNothingIsTouched) {
  WriteBytes(*this / "notes.txt", "x");
  // The name matches, but a directory is not a program: it gets no backup and the run still ends
  // as finished.
  fs::create_directory(*this / "dir.prg");
  EXPECT_EQ(Run(), kExitFinished);
  EXPECT_THAT(screens.points, ElementsAre("S0"));
  EXPECT_THAT(Entries(), ElementsAre("dir.prg", "notes.txt"));
}

TEST_F(SessionDriverTest, AnUnbalancedFileStopsTheRunAndStaysAsItWas) {
  const std::string bad = "X = 1\r\nENDIF\r\n";
  WriteBytes(*this / "A.PRG", "  Y\r\n");
  WriteBytes(*this / "B.PRG", bad);
  WriteBytes(*this / "C.PRG", "  Z\r\n");

  EXPECT_EQ(Run(), kExitFailed);
  EXPECT_EQ(transcript.text, Report("Illegal function call", "0007:0002"));
  EXPECT_EQ(ReadBytes(*this / "A.PRG"), "Y\r\n") << "done before the stop";
  EXPECT_EQ(ReadBytes(*this / "B.PRG"), bad);
  // The backup is in place before the rules are applied, so it exists even for a file that is
  // never rewritten.
  EXPECT_EQ(ReadBytes(*this / "B.BAK"), bad);
  EXPECT_EQ(ReadBytes(*this / "C.PRG"), "  Z\r\n") << "after the stop";
  EXPECT_FALSE(fs::exists(*this / "C.BAK"));
  EXPECT_EQ(screens.points.back(), "R 2") << "no screen point after the stop";
}

TEST_F(SessionDriverTest, ADoCaseThatEndsOneFileLeavesTheFirstCaseOfTheNextInPlace) {
  // Byte order of the names: "Z.PRG" (0x5A) comes before "a.prg" (0x61).
  const std::string first = "USE SALES\r\n  do case\r\n";
  // Only the flag crosses over from Z.PRG. The indent starts again at zero, although the "do case"
  // there had raised it to three.
  const std::string second = "  CASE A\r\nX = 1\r\ncase B\r\n\tX = 2\r\n";
  WriteBytes(*this / "Z.PRG", first);
  WriteBytes(*this / "a.prg", second);

  EXPECT_EQ(Run(), kExitFinished);
  EXPECT_THAT(transcript.text, IsEmpty());
  EXPECT_EQ(ReadBytes(*this / "Z.PRG"), "USE SALES\r\ndo case\r\n");
  // The flag set by "do case" keeps the first CASE at the top; the second
  // CASE takes back the three blanks the first one added.
  EXPECT_EQ(ReadBytes(*this / "a.prg"), "CASE A\r\n   X = 1\r\ncase B\r\n   X = 2\r\n");
  EXPECT_EQ(ReadBytes(*this / "Z.BAK"), first);
  EXPECT_EQ(ReadBytes(*this / "a.bak"), second);
}

TEST_F(SessionDriverTest, ABlankLineEndingAFileAfterDoCaseStillLeavesTheNextFilesCaseInPlace) {
  WriteBytes(*this / "A.PRG", "do case\r\n\r\n");
  WriteBytes(*this / "B.PRG", "  CASE A\r\nX = 1\r\ncase B\r\n");
  EXPECT_EQ(Run(), kExitFinished);
  EXPECT_THAT(transcript.text, IsEmpty());
  // The blank line is written with the three blanks of the block still open, which shows that it
  // was indented like any other line and yet did not use up the flag.
  EXPECT_EQ(ReadBytes(*this / "A.PRG"), "do case\r\n   \r\n");
  EXPECT_EQ(ReadBytes(*this / "B.PRG"), "CASE A\r\n   X = 1\r\ncase B\r\n")
      << "the flag carried over the blank line and into the next file";
}

TEST_F(SessionDriverTest, AShorterFileIsReformattedWithoutTheLinesLeftByALongerOne) {
  // A.PRG leaves six lines in the table; its third and sixth stand at the top
  // level as closing keywords, so re-indenting any of them after B.PRG's two
  // lines would close a block that is not open and stop the run.
  WriteBytes(*this / "A.PRG", "IF A\r\nX = 1\r\nENDIF\r\nDO WHILE B\r\nSKIP\r\nENDDO\r\n");
  WriteBytes(*this / "B.PRG", "* short\r\n@1,1 SAY X\r\n");

  EXPECT_EQ(Run(), kExitFinished);
  EXPECT_THAT(transcript.text, IsEmpty());
  EXPECT_EQ(ReadBytes(*this / "A.PRG"),
            DosText({"IF A", "   X = 1", "ENDIF", "DO WHILE B", "   SKIP", "ENDDO"}));
  EXPECT_EQ(ReadBytes(*this / "B.PRG"), DosText({"* short", "@ 1,1 SAY X"}));
  // The counts for B.PRG are its own two lines, not the six still in the table.
  EXPECT_THAT(screens.points, ElementsAre("S1", "S2 A.PRG", "S3", "R 6", "W 6", "S2 B.PRG", "S3",
                                          "R 2", "W 2", "S8"));
}

TEST_F(SessionDriverTest, TheKeyWaitNeedsBothHandlesOnTheConsole) {
  WriteBytes(*this / "B.PRG", "ELSE\r\n");
  const std::string report = Report("Illegal function call", "0007:0001");
  // Only the last case adds the prompt. Its expected text also fixes the order: pending input is
  // discarded before the key is awaited.
  const struct {
    bool input, output;
    std::string transcript;
  } cases[] = {
      {false, false, report},
      {true, false, report},
      {false, true, report},
      {true, true, report + "\nHit any key to return to system<discard><key>\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.input) + std::to_string(c.output));
    console.input_is_console = c.input;
    console.output_is_console = c.output;
    transcript.text.clear();
    EXPECT_EQ(Run(), kExitFailed);
    EXPECT_EQ(transcript.text, c.transcript);
  }
}

TEST_F(SessionDriverTest, HostFaultsStopTheRunAndLoseNoText) {
  using quorvane::testing::DiskFull;
  using quorvane::testing::IoFault;
  using Fault = quorvane::testing::FaultyFileSystem::Fault;
  // 4800 bytes: one step of the backup copy (write 1), then the marker's
  // note (write 2), then the rewrite in blocks of 512 (writes 3 on).
  const std::string text = RepeatedLines(300, "  DO WHILE .T.");
  const platform::HostError access_refused{platform::HostErrorKind::AccessDenied, 13};
  const struct {
    const char* what;
    Fault read_fault, write_fault, close_fault, flush_fault;
    std::string report;
    bool backup_made;
    std::size_t held_copy_limit = files::kHeldCopyLimit;
  } cases[] = {
      {"disk full during the backup", {}, {1, DiskFull()}, {}, {}, Report("Disk full", "0002:001C"), false},
      {"short write during the backup", {}, {1, {}, true}, {}, {}, Report("Disk full", "0002:0000"), false},
      {"disk fault during the backup", {1, IoFault()}, {}, {}, {}, Report("Device I/O error", "0002:0005"), false},
      {"the backup's close refused", {}, {}, {2, access_refused}, {}, Report("Path/File access error", "0002:000D"), false},
      {"the backup's flush fails", {}, {}, {}, {1, IoFault()}, Report("Device I/O error", "0002:0005"), false},
      // Only a program too large to be held is read again after its copy.
      {"disk fault while reading", {3, IoFault()}, {}, {}, {}, Report("Device I/O error", "0004:0005"), true, 0},
      {"disk full writing the marker", {}, {2, DiskFull()}, {}, {}, Report("Disk full", "000E:001C"), true},
      {"disk full at the first block", {}, {3, DiskFull()}, {}, {}, Report("Disk full", "0009:001C"), true},
      {"short write of a later block", {}, {5, {}, true}, {}, {}, Report("Disk full", "0009:0000"), true},
      {"the rewrite's flush fails", {}, {}, {}, {2, IoFault()}, Report("Device I/O error", "000A:0005"), true},
      // The copy's two closes and the marker's (the program is read and compared where the copy holds it).
      {"the rewrite's close refused", {}, {}, {4, access_refused}, {}, Report("Path/File access error", "000A:000D"), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(*this / "A.BAK");
    WriteBytes(*this / "A.PRG", text);
    WriteBytes(*this / "Z.PRG", text);
    host = {};
    host.read_fault = c.read_fault;
    host.write_fault = c.write_fault;
    host.close_fault = c.close_fault;
    host.flush_fault = c.flush_fault;
    held_copy_limit = c.held_copy_limit;
    transcript.text.clear();

    EXPECT_EQ(Run(), kExitFailed);
    EXPECT_EQ(transcript.text, c.report);
    EXPECT_EQ(host.open_handles, 0u);
    EXPECT_EQ(ReadBytes(*this / "A.PRG"), text) << "untouched, or put back from the backup";
    if (c.backup_made) {
      EXPECT_EQ(ReadBytes(*this / "A.BAK"), text);
      EXPECT_THAT(Entries(), ElementsAre("A.BAK", "A.PRG", "Z.PRG")) << "no marker, no temporary file";
    } else {
      EXPECT_THAT(Entries(), ElementsAre("A.PRG", "Z.PRG")) << "no temporary file";
    }
    EXPECT_EQ(ReadBytes(*this / "Z.PRG"), text);
  }
}

TEST_F(SessionDriverTest, TablesGrowBeyondFiftyNamesAndSixteenHundredLines) {
  // The names run from F100 to F150, which makes 51; with F999 there are 52 files, hence 52 S3
  // points below.
  for (int i = 0; i < 51; ++i) {
    WriteBytes(*this / ("F" + std::to_string(100 + i) + ".PRG"), "  X\r\n");
  }
  const std::string long_line(100000, 'L');
  WriteBytes(*this / "F999.PRG", RepeatedLines(1601, "  Y") + long_line + "\r\n");

  EXPECT_EQ(Run(), kExitFinished);
  EXPECT_EQ(std::count(screens.points.begin(), screens.points.end(), "S3"), 52);
  EXPECT_THAT(screens.points, ::testing::Contains("R 1602"));
  // F150.PRG is the fifty-first name in order, the first one beyond fifty.
  EXPECT_EQ(ReadBytes(*this / "F150.PRG"), "X\r\n");
  EXPECT_EQ(ReadBytes(*this / "F999.PRG"), RepeatedLines(1601, "Y") + long_line + "\r\n");
}

TEST_F(SessionDriverTest, AnyBytesAtAllAreProcessedOrStoppedCleanly) {
  using namespace std::string_literals;
  std::mt19937 random(7);
  // The second literal is split after \x1A because the E of ENDIF is a hexadecimal digit and would
  // otherwise be read as part of the escape.
  std::vector<std::string> inputs = {
      std::string(5000, '\0'),
      "IF A\r\n\x1A" "ENDIF\r\nENDIF\r\n",
      "no line end at all",
      "\n\n\n\r\r\r\n\x1A"s,
  };
  for (int i = 0; i < 20; ++i) {
    // The length runs from 1 to 3000. The cast below keeps the low eight bits of each number, so
    // NUL, control characters and bytes above 0x7F all occur.
    std::string garbage(1 + random() % 3000, '\0');
    for (char& c : garbage) c = static_cast<char>(random());
    inputs.push_back(garbage);
  }
  for (const std::string& input : inputs) {
    SCOPED_TRACE(::testing::PrintToString(input.substr(0, 40)));
    WriteBytes(*this / "G.PRG", input);
    transcript.text.clear();
    const int status = Run();
    // From the second input on, G.BAK holds the former input when the run starts, so this also
    // shows that the backup was made anew, whether or not the run then stopped.
    EXPECT_EQ(ReadBytes(*this / "G.BAK"), input);
    if (status == kExitFailed) {
      // A search limited to position 0 tests the beginning only, since the address after it
      // depends on the line that failed.
      EXPECT_EQ(transcript.text.rfind("\nIllegal function call in module QUORVANE", 0), 0u)
          << transcript.text;
      EXPECT_EQ(ReadBytes(*this / "G.PRG"), input);
    } else {
      EXPECT_EQ(status, kExitFinished);
      const std::string output = ReadBytes(*this / "G.PRG");
      // Each line is written with its own CR LF, so an input without a line end gains one. An
      // output with no lines at all is empty.
      EXPECT_TRUE(output.empty() || output.ends_with("\r\n"));
      EXPECT_EQ(output.find('\0'), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace quorvane::session
