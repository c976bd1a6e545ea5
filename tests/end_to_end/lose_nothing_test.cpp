// The built program where a realistic user could still lose text or be
// misled: hard-linked programs, a rerun after a stop, the backup's owner,
// what --check promises, names that hold terminal codes, memory running out,
// names as long as the host allows.
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "support/run_program.h"
#include "support/temp_directory.h"

namespace quorvane {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::RepeatedLines;
using testing::RunOptions;
using testing::RunQuorvaneIn;
using testing::TempDirectory;
using testing::WriteBytes;
using ::testing::HasSubstr;

// The two leading blanks and the unindented x make sure a run has something to change, so tests
// that use this text reach the rewrite and the backup.
const std::string kA = "  if a\r\nx\r\nendif\r\n";
// The block's outer lines move to the margin and the line inside gets three blanks. CR LF and the
// lower-case words stay as they were, so the text grows from 18 to 19 bytes.
const std::string kAOut = "if a\r\n   x\r\nendif\r\n";

// A failed stat marks the test as failed but does not end it: ASSERT_EQ cannot be used in a
// function that returns a value. The zeroed info then gives a time of zero.
struct timespec ModifiedAt(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
  return info.st_mtim;
}

// The nanoseconds count too, so a rewrite within the same second as the earlier one can still be
// told apart.
bool SameTime(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

TEST(EndToEndLoseNothing, AProgramWithOtherNamesKeepsTheirText) {
  // A snapshot made with `cp -al`, and a second name in the same directory.
  TempDirectory dir;
  fs::create_directory(dir / "live");
  fs::create_directory(dir / "snap");
  WriteBytes(dir / "live" / "A.PRG", kA);
  // From here on the three names share one inode. Writing new text into that inode would change
  // the snapshot as well, so each name in live has to end up with a file of its own.
  fs::create_hard_link(dir / "live" / "A.PRG", dir / "snap" / "A.PRG");
  fs::create_hard_link(dir / "live" / "A.PRG", dir / "live" / "B.PRG");
  // Set on the shared inode, after linking. Mode 0640 differs from the 0644 a new file gets under
  // the common umask of 022, so permissions that were not carried over would show.
  fs::permissions(dir / "live" / "A.PRG", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

  const testing::ProgramRun run = RunQuorvaneIn(dir / "live");
  EXPECT_EQ(run.exit_status, 0) << run.output << run.errors;
  EXPECT_EQ(ReadBytes(dir / "snap" / "A.PRG"), kA) << "the snapshot keeps the original";
  EXPECT_EQ(ReadBytes(dir / "live" / "A.PRG"), kAOut);
  EXPECT_EQ(ReadBytes(dir / "live" / "B.PRG"), kAOut);
  EXPECT_EQ(ReadBytes(dir / "live" / "A.BAK"), kA);
  // If A's new text had gone into the shared inode, B would already hold it when its turn came,
  // and B's original would exist nowhere in live.
  EXPECT_EQ(ReadBytes(dir / "live" / "B.BAK"), kA) << "B's backup holds B's original";
  EXPECT_EQ(fs::status(dir / "live" / "A.PRG").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read)
      << "the new file has the program's permissions";
  EXPECT_FALSE(fs::equivalent(dir / "live" / "A.PRG", dir / "snap" / "A.PRG"));
  // Searching backwards from position 0 can match only at the start of the name, so npos means the
  // name does not begin with that prefix.
  for (const auto& entry : fs::directory_iterator(dir / "live")) {
    EXPECT_EQ(entry.path().filename().string().rfind(".quorvane", 0), std::string::npos)
        << "no work file left: " << entry.path();
  }
}

TEST(EndToEndLoseNothing, ARerunAfterAStopKeepsTheFirstRunsBackups) {
  TempDirectory dir;
  WriteBytes(dir / "A.PRG", kA);
  // The explicit length of 6 (NUL, two blanks, x, CR, LF) is needed because a string built from
  // the bare literal would end at the NUL. The literal is split after \x1A because the next
  // letters, a and f, are hex digits and would be read as part of the escape.
  WriteBytes(dir / "B.PRG", std::string("\x00  x\r\n", 6) + "text\r\n\x1A" "after the end");
  WriteBytes(dir / "C.PRG", "ENDIF\r\n");
  const testing::ProgramRun first = RunQuorvaneIn(dir.path());
  ASSERT_EQ(first.exit_status, 1);
  // The rest of the test means something only if A.PRG was rewritten before C.PRG stopped the run,
  // so a failure here ends the test.
  ASSERT_EQ(ReadBytes(dir / "A.PRG"), kAOut);
  const struct timespec a_rewritten = ModifiedAt(dir / "A.PRG");

  WriteBytes(dir / "C.PRG", "X\r\n");  // mended, as the stop line says
  const testing::ProgramRun second = RunQuorvaneIn(dir.path());
  EXPECT_EQ(second.exit_status, 0) << second.output << second.errors;
  EXPECT_EQ(ReadBytes(dir / "A.BAK"), kA) << "the first run's backup, not a copy of its result";
  EXPECT_EQ(ReadBytes(dir / "B.BAK"), std::string("\x00  x\r\n", 6) + "text\r\n\x1A" "after the end")
      << "NUL bytes and the text after Ctrl-Z stay in the backup";
  EXPECT_TRUE(SameTime(ModifiedAt(dir / "A.PRG"), a_rewritten)) << "nothing was written to A.PRG";
  EXPECT_EQ(ReadBytes(dir / "C.BAK"), "ENDIF\r\n") << "the backup the stop left, kept: C.PRG needs no change";

  const testing::ProgramRun third = RunQuorvaneIn(dir.path());
  EXPECT_EQ(third.exit_status, 0);
  EXPECT_EQ(ReadBytes(dir / "A.BAK"), kA);
}

TEST(EndToEndLoseNothing, AStopNamesTheBackupAsWhatItHolds) {
  TempDirectory dir;
  WriteBytes(dir / "A.PRG", "ENDIF\r\n");
  WriteBytes(dir / "B.PRG", "ENDIF\r\n");
  WriteBytes(dir / "B.BAK", "the text before an earlier rewrite");
  const struct {
    const char* name;
    std::string line;
  } cases[] = {
      {"A.PRG", "quorvane: A.PRG line 1: ENDIF closes a block that is not open; A.PRG was left as it was "
                "(its copy is A.BAK)\n"},
      {"B.PRG", "quorvane: B.PRG line 1: ENDIF closes a block that is not open; B.PRG was left as it was "
                "(B.BAK was kept from before this run)\n"},
  };
  // Both programs hold the same mistake, so each run is given one name. Standard error is compared
  // whole, which also rules out any further line.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const testing::ProgramRun run = testing::RunQuorvaneWith(dir.path(), {c.name});
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.errors, c.line);
  }
  EXPECT_EQ(ReadBytes(dir / "A.BAK"), "ENDIF\r\n");
  EXPECT_EQ(ReadBytes(dir / "B.BAK"), "the text before an earlier rewrite") << "a stop keeps a backup that was there";
}

TEST(EndToEndLoseNothing, TheBackupBelongsToTheProgramsOwner) {
  // Only a privileged process may give a file to another user, so without root the setup itself
  // would fail.
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give a file to another user";
  TempDirectory dir;
  WriteBytes(dir / "A.PRG", kA);
  WriteBytes(dir / "B.BAK", "the owner's earlier backup");
  WriteBytes(dir / "B.PRG", kA);
  for (const char* name : {"A.PRG", "B.PRG", "B.BAK"}) {
    ASSERT_EQ(chown((dir / name).c_str(), 1234, 5678), 0);
    ASSERT_EQ(chmod((dir / name).c_str(), 0600), 0);
  }
  fs::permissions(dir.path(), fs::perms::all);
  const testing::ProgramRun run = RunQuorvaneIn(dir.path());  // as root, as `sudo quorvane`
  ASSERT_EQ(run.exit_status, 0) << run.output << run.errors;
  // A.BAK is created by this run, while B.BAK was there before. Files that root creates normally
  // belong to root, so the ids 1234 and 5678 on the new ones show that ownership was handed on.
  for (const char* name : {"A.BAK", "B.BAK", "A.PRG", "B.PRG"}) {
    struct stat info {};
    ASSERT_EQ(stat((dir / name).c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 1234u) << name;
    EXPECT_EQ(info.st_gid, 5678u) << name;
    EXPECT_EQ(info.st_mode & 0777, 0600u) << name;
  }
}

TEST(EndToEndLoseNothing, CheckStopsWhereARunWouldStop) {
  const struct {
    const char* what;
    // Called once A.PRG exists, so a case can change its permissions as well as put something
    // beside it.
    std::function<void(const fs::path&)> make;
    std::string program;
    std::string line;  // what --check says of A.PRG
  } cases[] = {
      {"a read-only program", [](const fs::path& d) { fs::permissions(d / "A.PRG", fs::perms::owner_read); },
       "IF A\r\n   X\r\nENDIF\r\n", "A.PRG: Path/File access error (the file is read-only); a run would stop here\n"},
      {"a read-only backup", [](const fs::path& d) {
         WriteBytes(d / "A.BAK", "old");
         // This has to follow the write: an ordinary user could not write the file once it is
         // read-only.
         fs::permissions(d / "A.BAK", fs::perms::owner_read);
       }, "IF A\r\n   X\r\nENDIF\r\n", "A.PRG: Path/File access error (its backup A.BAK is read-only); a run would stop here\n"},
      {"a backup that is a directory", [](const fs::path& d) { fs::create_directory(d / "A.BAK"); },
       "IF A\r\n   X\r\nENDIF\r\n", "A.PRG: Path/File access error (its backup A.BAK is a directory, not a regular file); a run would stop here\n"},
      {"a backup that is a symbolic link", [](const fs::path& d) { fs::create_symlink("/etc/passwd", d / "A.BAK"); },
       "IF A\r\n   X\r\nENDIF\r\n", "A.PRG: Path/File access error (its backup A.BAK is a symbolic link, not a regular file); a run would stop here\n"},
      {"a backup that is a FIFO", [](const fs::path& d) { ASSERT_EQ(mkfifo((d / "A.BAK").c_str(), 0644), 0); },
       "IF A\r\n   X\r\nENDIF\r\n", "A.PRG: Path/File access error (its backup A.BAK is a FIFO, a device or a socket, not a regular file); a run would stop here\n"},
      {"a change that keeps the length", [](const fs::path&) {}, "@1,1 SAY A\r\n ? B\r\n",
       "A.PRG: would be re-indented\n"},
      {"a marker left by a killed run", [](const fs::path& d) { WriteBytes(d / "A.PRG.quorvane-rewrite", "left"); },
       "IF A\r\n   X\r\nENDIF\r\n", "A.PRG: an earlier run was cut short while it rewrote it; a run would stop here\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new directory for each case keeps one case's A.BAK or marker from deciding the next.
    TempDirectory dir;
    WriteBytes(dir / "A.PRG", c.program);
    c.make(dir.path());
    RunOptions check;
    check.arguments = {"--check"};
    // Opening a FIFO can block until its other end is opened, which nobody does here. The limit
    // keeps such a wait from hanging the test.
    check.timeout = std::chrono::seconds(10);
    const testing::ProgramRun checked = RunQuorvaneIn(dir.path(), check);
    EXPECT_EQ(checked.output, c.line);
    EXPECT_EQ(checked.exit_status, 1);
    const testing::ProgramRun run = RunQuorvaneIn(dir.path(), {});
    EXPECT_FALSE(run.timed_out);
    // This is the one case with nothing in the run's way, so status 1 is not asked of it. The
    // std::string makes this a comparison of text, not of pointers.
    if (std::string(c.what) != "a change that keeps the length") {
      EXPECT_EQ(run.exit_status, 1) << "the run stops as --check said";
    }
  }
}

TEST(EndToEndLoseNothing, NamesReachTheTerminalQuoted) {
  TempDirectory dir;
  // Sent raw, the first sequence would set a terminal's window title and the second would clear
  // its screen.
  const std::string hostile = "\x1b]0;owned\a\x1b[2JX.prg";
  WriteBytes(dir / hostile, "ENDIF\r\n");
  // Printed raw, this name would spread over three lines, the middle one reading as a report on a
  // file called Z.
  WriteBytes(dir / "Y\nZ: already re-indented\n.prg", "IF A\r\nENDIF\r\n  X\r\n");
  RunOptions check;
  check.arguments = {"--check"};
  const testing::ProgramRun checked = RunQuorvaneIn(dir.path(), check);
  EXPECT_EQ(checked.output,
            "\\e]0;owned\\a\\e[2JX.prg:1: ENDIF closes a block that is not open\n"
            "Y\\nZ: already re-indented\\n.prg: would be re-indented\n");
  // Where --check went on to the second file, the run stops at the first, so a single line is
  // expected on standard error.
  const testing::ProgramRun run = RunQuorvaneIn(dir.path());
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.errors.find('\x1b'), std::string::npos) << run.errors;
  EXPECT_THAT(run.errors, HasSubstr("quorvane: \\e]0;owned\\a\\e[2JX.prg line 1: ENDIF"));
  EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << "one line, however the name reads";
}

TEST(EndToEndLoseNothing, CheckAndTheFilterReportRunningOutOfMemory) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves more address space than any limit here allows";
#endif
  TempDirectory dir;
  const std::string big = RepeatedLines(8'000'000, "  ? x");  // 56 MB
  WriteBytes(dir / "BIG.PRG", big);
  RunOptions check;
  check.arguments = {"--check"};
  // About 126 million bytes, a little over twice the text's 56 million, and still expected to be
  // too little.
  check.memory_limit = 120ull << 20;
  check.timeout = std::chrono::seconds(60);
  const testing::ProgramRun checked = RunQuorvaneIn(dir.path(), check);
  EXPECT_EQ(checked.exit_status, 1) << checked.errors;
  EXPECT_THAT(checked.errors, HasSubstr("Out of string space in module QUORVANE at address"));
  EXPECT_EQ(checked.output, "BIG.PRG: out of memory; a run would stop here\n");

  // The copy keeps the memory limit and the timeout, so both modes are tried under the same
  // conditions.
  RunOptions filter = check;
  filter.arguments = {"-"};
  filter.input = big;
  filter.output = RunOptions::Output::kPipe;
  const testing::ProgramRun filtered = RunQuorvaneIn(dir.path(), filter);
  EXPECT_EQ(filtered.exit_status, 1) << filtered.errors;
  EXPECT_THAT(filtered.errors, HasSubstr("Out of string space in module QUORVANE at address"));
  // Memory has to run out before the first byte is written, or the reader of the pipe would get
  // part of a program.
  EXPECT_EQ(filtered.output, "") << "nothing on standard output";
}

TEST(EndToEndLoseNothing, NamesAsLongAsTheHostAllowsWork) {
  TempDirectory dir;
  // No byte is left for a suffix: a marker named as in A.PRG.quorvane-rewrite would need 255 + 17
  // = 272 bytes, which the host refuses.
  const std::string name = std::string(251, 'L') + ".PRG";  // 255 bytes: ext4's and tmpfs' limit
  WriteBytes(dir / name, kA);
  const testing::ProgramRun run = RunQuorvaneIn(dir.path());
  EXPECT_EQ(run.exit_status, 0) << run.output << run.errors;
  EXPECT_EQ(ReadBytes(dir / name), kAOut);
  // The backup's ending replaces .PRG and has the same length, so this name is 255 bytes too.
  EXPECT_EQ(ReadBytes(dir / (std::string(251, 'L') + ".BAK")), kA);
}

}  // namespace
}  // namespace quorvane
