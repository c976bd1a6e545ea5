// Whole runs on a POSIX file system: names that differ only in case, times
// set to the nanosecond, permission bits and their errno in the report, and
// a real full disk (a size-limited tmpfs).
#include <fcntl.h>
#include <sys/stat.h>

#include <map>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "session/session_driver_fixture.h"
#include "support/small_file_system.h"

namespace quorvane::session {
namespace {

namespace fs = std::filesystem;
using quorvane::testing::DosText;
using quorvane::testing::ReadBytes;
using quorvane::testing::RepeatedLines;
using quorvane::testing::WriteBytes;
using ::testing::ElementsAre;

TEST_F(SessionDriverTest, EveryFileIsBackedUpAndRewrittenUnderItsOwnName) {
  const std::string original = "  if a\r\n@1,1 say b\r\n\tendif  \r\n";
  // Leading blanks and tabs give way to the computed indent and the "@" gains its blank, but
  // trailing blanks stay.
  const std::string rewritten = DosText({"if a", "   @ 1,1 say b", "endif  "});
  for (const char* name : {"LONGNAME.PRG", "A.PRG", "a.prg", "Report.Prg", " lead.prg"}) {
    WriteBytes(*this / name, original);
    // Set after the write, which would stamp the file anew. The 5000 ns show up a backup whose
    // time was cut to whole seconds; UTIME_OMIT leaves the access time alone.
    const timespec times[2] = {{0, UTIME_OMIT}, {631152000, 5000}};
    ASSERT_EQ(utimensat(AT_FDCWD, (*this / name).c_str(), times, 0), 0);
  }

  EXPECT_EQ(Run(), kExitFinished);
  // The screen shows names in capitals and without the leading blank, so A.PRG and a.prg read the
  // same there, while on disk they stay two files.
  EXPECT_THAT(screens.points,
              ::testing::IsSupersetOf({"S2 LONGNAME.PRG", "S2 A.PRG", "S2 REPORT.PRG", "S2 LEAD.PRG"}));
  EXPECT_THAT(Entries(), ElementsAre(" lead.bak", " lead.prg", "A.BAK", "A.PRG", "LONGNAME.BAK",
                                     "LONGNAME.PRG", "Report.Bak", "Report.Prg", "a.bak", "a.prg"));
  for (const char* name : {"LONGNAME", "A", "a", "Report", " lead"}) {
    SCOPED_TRACE(name);
    const std::string stem(name);
    // The backup's extension follows the case of the source's: PRG gives BAK, Prg gives Bak, prg
    // gives bak. That keeps the backups of A.PRG and a.prg apart.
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
  // Five files with three deferrals each make 15.
  EXPECT_EQ(signals.deferrals, 15) << "each file as a whole, its backup and its rewrite hold back interrupts";
  EXPECT_FALSE(signals.deferred);
}

TEST_F(SessionDriverTest, AReadOnlySourceIsRefusedBeforeItIsBackedUp) {
  const std::string text = "  IF A\r\nENDIF\r\n";
  WriteBytes(*this / "RO.PRG", text);
  fs::permissions(*this / "RO.PRG", fs::perms::owner_read | fs::perms::group_read);

  EXPECT_EQ(Run(), kExitFailed);
  // The second half of the code is errno in hex: 000D is 13, EACCES. The first half differs with
  // the step that failed: 0008 here, 0002 for a backup, 0009 for a rewrite.
  EXPECT_EQ(transcript.text, Report("Path/File access error", "0008:000D"));
  EXPECT_EQ(ReadBytes(*this / "RO.PRG"), text);
  EXPECT_FALSE(fs::exists(*this / "RO.BAK")) << "no backup of a file the run would not rewrite";
}

TEST_F(SessionDriverTest, AFailedBackupStopsTheRunBeforeTheFileIsTouched) {
  const std::string text = "  X\r\n";
  WriteBytes(*this / "A.PRG", text);
  WriteBytes(*this / "A.BAK", "an older backup");
  // A.PRG itself stays writable, so the run gets past the refusal tested above and fails only at
  // the old backup.
  fs::permissions(*this / "A.BAK", fs::perms::owner_read);

  EXPECT_EQ(Run(), kExitFailed);
  EXPECT_EQ(transcript.text, Report("Path/File access error", "0002:000D"));
  EXPECT_EQ(ReadBytes(*this / "A.PRG"), text);
  EXPECT_EQ(ReadBytes(*this / "A.BAK"), "an older backup");
  // The file is announced before its backup is tried, and no further screen follows the failure.
  EXPECT_THAT(screens.points, ElementsAre("S1", "S2 A.PRG"));
}

TEST_F(SessionDriverTest, OnARealFullDiskNoTextIsLost) {
  const quorvane::testing::SmallFileSystem small(*this / "small", "64k");
  if (!small.mounted()) {
    GTEST_SKIP() << "cannot mount a small tmpfs here (needs root); HostFaultsStopTheRunAndLoseNoText "
                    "covers the same paths with injected failures";
  }
  // The run works in the current directory, so that is moved onto the small mount. Declared after
  // the mount, this object is destroyed before it.
  const quorvane::testing::CurrentDirectory here(small.path());
  SessionServices services{host, console, transcript, transcript, signals, screens};

  // 40000 bytes fit once in 64 KiB but not twice: the backup fails.
  const std::string too_big = RepeatedLines(2000, "  * a line of twenty");
  WriteBytes(small / "BIG.PRG", too_big);
  EXPECT_EQ(RunSession(services), kExitFailed);
  EXPECT_EQ(transcript.text, Report("Disk full", "0002:001C"));
  EXPECT_EQ(ReadBytes(small / "BIG.PRG"), too_big);
  // Both files go so that the next case has the whole 64 KiB again; remove only returns false if
  // the failed backup left no BIG.BAK.
  fs::remove(small / "BIG.PRG");
  fs::remove(small / "BIG.BAK");

  // The backup fits, but the deeply indented rewrite does not.
  const std::string nested = RepeatedLines(1000, "IF A");
  // Each IF opens a level that is not closed, so line n gets 3*(n-1) blanks: 3*(0 + ... + 999) =
  // 1498500 bytes of indent, far past 64 KiB, from a source of a few thousand bytes.
  WriteBytes(small / "DEEP.PRG", nested);
  // The report is compared as a whole, so the first run's text must not remain in front of it.
  transcript.text.clear();
  EXPECT_EQ(RunSession(services), kExitFailed);
  EXPECT_EQ(transcript.text, Report("Disk full", "0009:001C"));
  EXPECT_EQ(ReadBytes(small / "DEEP.BAK"), nested);
  EXPECT_EQ(ReadBytes(small / "DEEP.PRG"), nested) << "put back from the backup";
}

// Another program renames the directory of the run at any call the run makes
// in it (a seam of the faulty file system, on the real host): the backups,
// the new file of a linked program and the marker are made and cleared up
// where the directory now is, and no work file is left behind.
TEST_F(SessionDriverTest, ADirectoryRenamedDuringTheRunKeepsNoWorkFile) {
  const std::string right = DosText({"IF A", "   X", "ENDIF"});
  const std::string wrong = DosText({"IF A", "X", "ENDIF"});
  const auto make = [&](const fs::path& sub) {
    fs::create_directory(sub);
    WriteBytes(sub / "A.PRG", right);
    WriteBytes(sub / "A.BAK", "an older backup");
    WriteBytes(sub / "B.PRG", wrong);
    WriteBytes(sub / "L.PRG", wrong);
    fs::create_hard_link(sub / "L.PRG", sub / "L.TXT");  // rewritten as a new file
  };
  // A.PRG is already laid out, so it is not rewritten and its older backup survives. L.TXT keeps
  // the old text because L.PRG becomes a new file instead of being written through the shared
  // link.
  const std::map<std::string, std::string> expected = {
      {"A.BAK", "an older backup"}, {"A.PRG", right}, {"B.BAK", wrong}, {"B.PRG", right},
      {"L.BAK", wrong},             {"L.PRG", right}, {"L.TXT", wrong}};
  // Comparing the full listing, not just the wanted names, makes a leftover work file fail the
  // test as an extra entry.
  const auto contents = [](const fs::path& sub) {
    std::map<std::string, std::string> found;
    for (const auto& entry : fs::directory_iterator(sub)) found[entry.path().filename()] = ReadBytes(entry.path());
    return found;
  };

  // A first run with no rename records the host calls; their number sets how many moments the loop
  // below has to try.
  std::vector<std::string> calls;
  make(dir / "sub0");
  units = {RunUnit{"sub0/", {}, "sub0"}};
  host.before_call = [&](std::string_view call, const std::string&) { calls.emplace_back(call); };
  ASSERT_EQ(Run(), kExitFinished);
  ASSERT_EQ(contents(dir / "sub0"), expected);
  ASSERT_EQ(calls.front(), "EnterDirectory");

  // Starts at 1 because call 0 is EnterDirectory, which still needs the old name to find the
  // directory. Each round takes a fresh directory and a fresh pair of names.
  for (std::size_t at = 1; at < calls.size(); ++at) {
    const std::string sub = "sub" + std::to_string(at);
    const std::string moved = "moved" + std::to_string(at);
    SCOPED_TRACE("renamed before call " + std::to_string(at) + ", " + calls[at]);
    make(dir / sub);
    units = {RunUnit{sub + "/", {}, sub}};
    std::size_t call = 0;
    host.before_call = [&](std::string_view, const std::string&) {
      // The counter goes up on every call but equals the chosen index once, so the rename happens
      // a single time, just before that call.
      if (call++ == at) fs::rename(dir / sub, dir / moved);
    };
    EXPECT_EQ(Run(), kExitFinished) << transcript.text;
    // Shows both that the rename took place and that the run did not make the old path again.
    EXPECT_FALSE(fs::exists(dir / sub));
    EXPECT_EQ(contents(dir / moved), expected);
  }
}

}  // namespace
}  // namespace quorvane::session
