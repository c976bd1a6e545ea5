#include "session/session_driver.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "support/faulty_file_system.h"
#include "support/session_fakes.h"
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

std::string Report(std::string_view text, std::string_view location) {
  return "\n" + std::string(text) + " in module QUORVANE at address " + std::string(location) + "\n";
}

class SessionDriverTest : public ::testing::Test {
 protected:
  int Run() {
    const quorvane::testing::CurrentDirectory here(dir.path());
    SessionServices services{host, console, transcript, transcript, signals, screens};
    services.text_block_size = 512;  // many blocks: the faults below pick one
    return RunSession(services);
  }

  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path operator/(std::string_view name) const { return dir / name; }

  quorvane::testing::TempDirectory dir;
  quorvane::testing::FaultyFileSystem host;
  quorvane::testing::FakeConsoleCheck console;
  quorvane::testing::ReportTranscript transcript;
  quorvane::testing::FakeTerminationSignals signals;
  quorvane::testing::RecordingScreens screens;
};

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
    screens.points.clear();
    WriteBytes(*this / "f.prg", RepeatedLines(c.lines, "X"));
    EXPECT_EQ(Run(), kExitFinished);
    EXPECT_THAT(screens.points, ElementsAreArray(c.points));
    EXPECT_EQ(ReadBytes(*this / "f.prg"), RepeatedLines(c.lines, "X"));
  }
  EXPECT_THAT(transcript.text, IsEmpty());
}

TEST_F(SessionDriverTest, WithoutMatchingFilesNothingIsTouched) {
  WriteBytes(*this / "notes.txt", "x");
  fs::create_directory(*this / "dir.prg");
  EXPECT_EQ(Run(), kExitFinished);
  EXPECT_THAT(screens.points, ElementsAre("S0"));
  EXPECT_THAT(Entries(), ElementsAre("dir.prg", "notes.txt"));
}

TEST_F(SessionDriverTest, EveryFileIsBackedUpAndRewrittenUnderItsOwnName) {
  const std::string original = "  if a\r\n@1,1 say b\r\n\tendif  \r\n";
  const std::string rewritten = DosText({"if a", "   @ 1,1 say b", "endif  "});
  for (const char* name : {"LONGNAME.PRG", "A.PRG", "a.prg", "Report.Prg", " lead.prg"}) {
    WriteBytes(*this / name, original);
    const timespec times[2] = {{0, UTIME_OMIT}, {631152000, 5000}};
    ASSERT_EQ(utimensat(AT_FDCWD, (*this / name).c_str(), times, 0), 0);
  }

  EXPECT_EQ(Run(), kExitFinished);
  EXPECT_THAT(screens.points,
              ::testing::IsSupersetOf({"S2 LONGNAME.PRG", "S2 A.PRG", "S2 REPORT.PRG", "S2 LEAD.PRG"}));
  EXPECT_THAT(Entries(), ElementsAre(" lead.bak", " lead.prg", "A.BAK", "A.PRG", "LONGNAME.BAK",
                                     "LONGNAME.PRG", "Report.Bak", "Report.Prg", "a.bak", "a.prg"));
  for (const char* name : {"LONGNAME", "A", "a", "Report", " lead"}) {
    SCOPED_TRACE(name);
    const std::string stem(name);
    const std::string backup = stem + (stem == "a" || stem == " lead" ? ".bak"
                                       : stem == "Report"            ? ".Bak"
                                                                     : ".BAK");
    const std::string source = stem + (stem == "a" || stem == " lead" ? ".prg"
                                       : stem == "Report"            ? ".Prg"
                                                                     : ".PRG");
    EXPECT_EQ(ReadBytes(*this / source), rewritten);
    EXPECT_EQ(ReadBytes(*this / backup), original);
    struct stat info {};
    ASSERT_EQ(stat((*this / backup).c_str(), &info), 0);
    EXPECT_EQ(info.st_mtim.tv_sec, 631152000);
    EXPECT_EQ(info.st_mtim.tv_nsec, 5000);
  }
  EXPECT_EQ(signals.deferrals, 10) << "each backup and each rewrite holds back interrupts";
  EXPECT_FALSE(signals.deferred);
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
  EXPECT_EQ(ReadBytes(*this / "B.BAK"), bad);
  EXPECT_EQ(ReadBytes(*this / "C.PRG"), "  Z\r\n") << "after the stop";
  EXPECT_FALSE(fs::exists(*this / "C.BAK"));
  EXPECT_EQ(screens.points.back(), "R 2") << "no screen point after the stop";
}

TEST_F(SessionDriverTest, ADoCaseThatEndsOneFileLeavesTheFirstCaseOfTheNextInPlace) {
  // Byte order of the names: "Z.PRG" (0x5A) comes before "a.prg" (0x61).
  const std::string first = "USE SALES\r\n  do case\r\n";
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
  EXPECT_THAT(screens.points, ElementsAre("S1", "S2 A.PRG", "S3", "R 6", "W 6", "S2 B.PRG", "S3",
                                          "R 2", "W 2", "S8"));
}

TEST_F(SessionDriverTest, TheKeyWaitNeedsBothHandlesOnTheConsole) {
  WriteBytes(*this / "B.PRG", "ELSE\r\n");
  const std::string report = Report("Illegal function call", "0007:0001");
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

TEST_F(SessionDriverTest, AReadOnlySourceIsBackedUpAndThenRefused) {
  const std::string text = "  IF A\r\nENDIF\r\n";
  WriteBytes(*this / "RO.PRG", text);
  fs::permissions(*this / "RO.PRG", fs::perms::owner_read | fs::perms::group_read);

  EXPECT_EQ(Run(), kExitFailed);
  EXPECT_EQ(transcript.text, Report("Path/File access error", "0008:000D"));
  EXPECT_EQ(ReadBytes(*this / "RO.PRG"), text);
  EXPECT_EQ(ReadBytes(*this / "RO.BAK"), text);
  EXPECT_EQ(fs::status(*this / "RO.BAK").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(SessionDriverTest, AFailedBackupStopsTheRunBeforeTheFileIsTouched) {
  const std::string text = "  X\r\n";
  WriteBytes(*this / "A.PRG", text);
  WriteBytes(*this / "A.BAK", "an older backup");
  fs::permissions(*this / "A.BAK", fs::perms::owner_read);

  EXPECT_EQ(Run(), kExitFailed);
  EXPECT_EQ(transcript.text, Report("Path/File access error", "0002:000D"));
  EXPECT_EQ(ReadBytes(*this / "A.PRG"), text);
  EXPECT_EQ(ReadBytes(*this / "A.BAK"), "an older backup");
  EXPECT_THAT(screens.points, ElementsAre("S1", "S2 A.PRG"));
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
  } cases[] = {
      {"disk full during the backup", {}, {1, DiskFull()}, {}, {}, Report("Disk full", "0002:001C"), false},
      {"short write during the backup", {}, {1, {}, true}, {}, {}, Report("Disk full", "0002:0000"), false},
      {"disk fault during the backup", {1, IoFault()}, {}, {}, {}, Report("Device I/O error", "0002:0005"), false},
      {"the backup's close refused", {}, {}, {2, access_refused}, {}, Report("Path/File access error", "0002:000D"), false},
      {"the backup's flush fails", {}, {}, {}, {1, IoFault()}, Report("Device I/O error", "0002:0005"), false},
      {"disk fault while reading", {3, IoFault()}, {}, {}, {}, Report("Device I/O error", "0004:0005"), true},
      {"disk full writing the marker", {}, {2, DiskFull()}, {}, {}, Report("Disk full", "000E:001C"), true},
      {"disk full at the first block", {}, {3, DiskFull()}, {}, {}, Report("Disk full", "0009:001C"), true},
      {"short write of a later block", {}, {5, {}, true}, {}, {}, Report("Disk full", "0009:0000"), true},
      {"the rewrite's flush fails", {}, {}, {}, {2, IoFault()}, Report("Device I/O error", "000A:0005"), true},
      {"the rewrite's close refused", {}, {}, {5, access_refused}, {}, Report("Path/File access error", "000A:000D"), true},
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

TEST_F(SessionDriverTest, OnARealFullDiskNoTextIsLost) {
  const quorvane::testing::SmallFileSystem small(*this / "small", "64k");
  if (!small.mounted()) {
    GTEST_SKIP() << "cannot mount a small tmpfs here (needs root); HostFaultsStopTheRunAndLoseNoText "
                    "covers the same paths with injected failures";
  }
  const quorvane::testing::CurrentDirectory here(small.path());
  SessionServices services{host, console, transcript, transcript, signals, screens};

  // 40000 bytes fit once in 64 KiB but not twice: the backup fails.
  const std::string too_big = RepeatedLines(2000, "  * a line of twenty");
  WriteBytes(small / "BIG.PRG", too_big);
  EXPECT_EQ(RunSession(services), kExitFailed);
  EXPECT_EQ(transcript.text, Report("Disk full", "0002:001C"));
  EXPECT_EQ(ReadBytes(small / "BIG.PRG"), too_big);
  fs::remove(small / "BIG.PRG");
  fs::remove(small / "BIG.BAK");

  // The backup fits, but the deeply indented rewrite does not.
  const std::string nested = RepeatedLines(1000, "IF A");
  WriteBytes(small / "DEEP.PRG", nested);
  transcript.text.clear();
  EXPECT_EQ(RunSession(services), kExitFailed);
  EXPECT_EQ(transcript.text, Report("Disk full", "0009:001C"));
  EXPECT_EQ(ReadBytes(small / "DEEP.BAK"), nested);
  EXPECT_EQ(ReadBytes(small / "DEEP.PRG"), nested) << "put back from the backup";
}

TEST_F(SessionDriverTest, TablesGrowBeyondFiftyNamesAndSixteenHundredLines) {
  for (int i = 0; i < 51; ++i) {
    WriteBytes(*this / ("F" + std::to_string(100 + i) + ".PRG"), "  X\r\n");
  }
  const std::string long_line(100000, 'L');
  WriteBytes(*this / "F999.PRG", RepeatedLines(1601, "  Y") + long_line + "\r\n");

  EXPECT_EQ(Run(), kExitFinished);
  EXPECT_EQ(std::count(screens.points.begin(), screens.points.end(), "S3"), 52);
  EXPECT_THAT(screens.points, ::testing::Contains("R 1602"));
  EXPECT_EQ(ReadBytes(*this / "F150.PRG"), "X\r\n");
  EXPECT_EQ(ReadBytes(*this / "F999.PRG"), RepeatedLines(1601, "Y") + long_line + "\r\n");
}

TEST_F(SessionDriverTest, AnyBytesAtAllAreProcessedOrStoppedCleanly) {
  using namespace std::string_literals;
  std::mt19937 random(7);
  std::vector<std::string> inputs = {
      std::string(5000, '\0'),
      "IF A\r\n\x1A" "ENDIF\r\nENDIF\r\n",
      "no line end at all",
      "\n\n\n\r\r\r\n\x1A"s,
  };
  for (int i = 0; i < 20; ++i) {
    std::string garbage(1 + random() % 3000, '\0');
    for (char& c : garbage) c = static_cast<char>(random());
    inputs.push_back(garbage);
  }
  for (const std::string& input : inputs) {
    SCOPED_TRACE(::testing::PrintToString(input.substr(0, 40)));
    WriteBytes(*this / "G.PRG", input);
    transcript.text.clear();
    const int status = Run();
    EXPECT_EQ(ReadBytes(*this / "G.BAK"), input);
    if (status == kExitFailed) {
      EXPECT_EQ(transcript.text.rfind("\nIllegal function call in module QUORVANE", 0), 0u)
          << transcript.text;
      EXPECT_EQ(ReadBytes(*this / "G.PRG"), input);
    } else {
      EXPECT_EQ(status, kExitFinished);
      const std::string output = ReadBytes(*this / "G.PRG");
      EXPECT_TRUE(output.empty() || output.ends_with("\r\n"));
      EXPECT_EQ(output.find('\0'), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace quorvane::session
