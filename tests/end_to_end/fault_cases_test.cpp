// The built program against what a hostile but realistic user's directory
// holds: hard links, FIFOs, a second run, limits, full disks, a run that was
// killed. Each case names what it guards against.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>

#include "support/run_program.h"
#include "support/small_file_system.h"
#include "support/temp_directory.h"

namespace quorvane {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::RepeatedLines;
using testing::RunOptions;
using testing::RunQuorvaneIn;
using testing::TempDirectory;
using ::testing::HasSubstr;
using testing::WriteBytes;
using ::testing::ElementsAre;

// Sets up a directory with one kind of trouble in it, runs the built program there, and checks
// that it stops or copes without losing text. The troubles are linked or unusable backups, a held
// lock, a size limit, an unlistable directory, a full disk and the remains of a killed run. The
// tests share no state beyond these constants, where kA and kC are inputs and kAOut and kCOut
// their re-indented forms. Most check the exit status, the exact report and the bytes left behind.
const std::string kA = "  if a\r\nx\r\nendif\r\n";
const std::string kAOut = "if a\r\n   x\r\nendif\r\n";
const std::string kC = "do while .t.\r\n  y\r\nenddo\r\n";
const std::string kCOut = "do while .t.\r\n   y\r\nenddo\r\n";

// Builds the whole expected standard output, line ends included: Report("Disk full", "0009:001B")
// gives an empty line and then "Disk full in module QUORVANE at address 0009:001B". Comparing for
// equality therefore rules out further output.
std::string Report(std::string_view text, std::string_view location) {
  return "\n" + std::string(text) + " in module QUORVANE at address " + std::string(location) + "\n";
}

// Sorted because directory_iterator gives no fixed order and ElementsAre compares in order. Dot
// files are listed too, so a leftover work file cannot hide.
std::vector<std::string> Entries(const fs::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

std::map<std::string, std::string> Snapshot(const fs::path& directory) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(directory)) {
    // Entries that are not regular files get a fixed mark instead of being read; reading a FIFO
    // with no writer would hang the test.
    files[entry.path().filename()] = entry.is_regular_file() ? ReadBytes(entry.path()) : "<other>";
  }
  return files;
}

TEST(EndToEndFaults, ABackupThatIsAHardLinkTakesNoTextWithIt) {
  TempDirectory dir;
  WriteBytes(dir / "A.PRG", kA);
  // Both names are one file here, so writing the backup in place would truncate the very program
  // being saved.
  fs::create_hard_link(dir / "A.PRG", dir / "A.BAK");  // a `cp -al` snapshot
  WriteBytes(dir / "C.PRG", kC);
  WriteBytes(dir / "OTHER.TXT", "unrelated");
  fs::permissions(dir / "OTHER.TXT", fs::perms::owner_read | fs::perms::owner_write);
  // Writing C's backup through this link would overwrite OTHER.TXT, a file that has nothing to do
  // with the run.
  fs::create_hard_link(dir / "OTHER.TXT", dir / "C.BAK");
  WriteBytes(dir / "E.PRG", kA);
  // D.PRG is handled before E.PRG. Were its backup written through the link, E.PRG would hold D's
  // text by the time its turn came.
  fs::create_hard_link(dir / "E.PRG", dir / "D.BAK");  // D's backup is a later program
  WriteBytes(dir / "D.PRG", kC);

  const testing::ProgramRun run = RunQuorvaneIn(dir.path());
  EXPECT_EQ(run.exit_status, 0) << run.output;
  EXPECT_EQ(ReadBytes(dir / "A.PRG"), kAOut);
  EXPECT_EQ(ReadBytes(dir / "A.BAK"), kA);
  EXPECT_EQ(ReadBytes(dir / "C.PRG"), kCOut);
  EXPECT_EQ(ReadBytes(dir / "C.BAK"), kC);
  EXPECT_EQ(ReadBytes(dir / "OTHER.TXT"), "unrelated");
  EXPECT_EQ(fs::status(dir / "OTHER.TXT").permissions(), fs::perms::owner_read | fs::perms::owner_write)
      << "no wider permissions for the unrelated file";
  EXPECT_EQ(ReadBytes(dir / "E.BAK"), kA) << "the later program's original is in its own backup";
  EXPECT_EQ(ReadBytes(dir / "E.PRG"), kAOut);
  for (const char* name : {"A.PRG", "A.BAK", "C.BAK", "D.BAK", "OTHER.TXT"}) {
    // A count of 1 shows that the links were broken and not written through; each of these files
    // shared its data with another name before the run.
    EXPECT_EQ(fs::hard_link_count(dir / name), 1u) << name;
  }
}

TEST(EndToEndFaults, ABackupThatIsNotAWritableFileIsRefusedWithoutWaiting) {
  const struct {
    const char* what;
    std::function<void(const fs::path&)> make;
    std::string why;  // the stop line's reason: what the name is
  } cases[] = {
      {"a FIFO", [](const fs::path& bak) { ASSERT_EQ(mkfifo(bak.c_str(), 0644), 0); },
       "its backup A.BAK is a FIFO, a device or a socket, not a regular file"},
      {"a directory", [](const fs::path& bak) { fs::create_directory(bak); },
       "its backup A.BAK is a directory, not a regular file"},
      {"a symbolic link", [](const fs::path& bak) { fs::create_symlink("/etc/passwd", bak); },
       "its backup A.BAK is a symbolic link, not a regular file"},
      {"read-only", [](const fs::path& bak) {
         WriteBytes(bak, "old backup");
         fs::permissions(bak, fs::perms::owner_read);
       }, "its backup A.BAK is read-only"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDirectory dir;
    WriteBytes(dir / "A.PRG", kA);
    c.make(dir / "A.BAK");
    RunOptions options;
    options.timeout = std::chrono::seconds(10);
    const testing::ProgramRun run = RunQuorvaneIn(dir.path(), options);
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.output, Report("Path/File access error", "0002:000D"));
    EXPECT_EQ(run.errors, "quorvane: A.PRG: " + c.why + "; A.PRG was left as it was\n");
    EXPECT_EQ(ReadBytes(dir / "A.PRG"), kA);
    EXPECT_THAT(Entries(dir.path()), ElementsAre("A.BAK", "A.PRG")) << "no temporary file";
  }
}

TEST(EndToEndFaults, ASecondRunInTheDirectoryStopsAtOnceAndTouchesNothing) {
  TempDirectory dir;
  WriteBytes(dir / "A.PRG", kA);
  // The first run: what it holds while it works.
  const int held = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(held, 0);
  // flock belongs to the open directory, so a second process that opens the same directory meets
  // the lock. LOCK_NB makes the test fail at once if the lock is already taken.
  ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
  const testing::ProgramRun second = RunQuorvaneIn(dir.path());
  // Closing the descriptor gives up the lock, which the later run needs in order to succeed.
  close(held);
  EXPECT_EQ(second.exit_status, 1);
  EXPECT_EQ(second.output, Report("Permission denied", "000B:000B"));
  EXPECT_EQ(second.errors,
            "quorvane: another Quorvane run is at work in this directory; no file was touched\n");
  // Neither a backup nor a marker appears, so the lock is tested before anything is created.
  EXPECT_THAT(Entries(dir.path()), ElementsAre("A.PRG"));

  const testing::ProgramRun after = RunQuorvaneIn(dir.path());
  EXPECT_EQ(after.exit_status, 0) << "the lock goes with the run that held it";
  EXPECT_EQ(ReadBytes(dir / "A.PRG"), kAOut);
}

TEST(EndToEndFaults, AFileSizeLimitIsAFailedWriteAndTheOriginalIsPutBack) {
  TempDirectory dir;
  // Nesting adds three spaces a level: 3 * (0 + 1 + ... + 59) = 5310, and 360 + 5310 = 5670.
  const std::string nested = RepeatedLines(60, "IF A");  // 360 bytes, rewritten 5670
  WriteBytes(dir / "A.PRG", nested);
  RunOptions options;
  // Lies between the two sizes: the 360-byte backup and the restored original fit, and the rewrite
  // does not. Going over such a limit raises SIGXFSZ, which by default kills the process, so the
  // program has to turn it into a failed write.
  options.file_size_limit = 4096;
  const testing::ProgramRun run = RunQuorvaneIn(dir.path(), options);
  EXPECT_EQ(run.exit_status, 1) << "not killed by the limit";
  EXPECT_EQ(run.output, Report("Disk full", "0009:001B"));
  EXPECT_EQ(ReadBytes(dir / "A.PRG"), nested);
  EXPECT_EQ(ReadBytes(dir / "A.BAK"), nested);
  EXPECT_THAT(Entries(dir.path()), ElementsAre("A.BAK", "A.PRG")) << "no marker once put back";
}

TEST(EndToEndFaults, ADirectoryThatCannotBeListedIsAReportedStop) {
  TempDirectory dir;
  fs::create_directory(dir / "locked");
  WriteBytes(dir / "locked" / "A.PRG", kA);
  fs::permissions(dir / "locked", fs::perms::owner_write | fs::perms::owner_exec |
                                      fs::perms::group_exec | fs::perms::others_write |
                                      fs::perms::others_exec);
  RunOptions options;
  if (getuid() == 0) {
    // Root may list anything: run as an ordinary user, as the users are.
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    options.user = 65534;
  }
  const testing::ProgramRun run = RunQuorvaneIn(dir / "locked", options);
  fs::permissions(dir / "locked", fs::perms::owner_all);
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.output, Report("Path/File access error", "0001:000D"));
  EXPECT_EQ(run.errors, "quorvane: cannot list this directory: Permission denied; no file was touched\n");
  EXPECT_EQ(ReadBytes(dir / "locked" / "A.PRG"), kA);
}

TEST(EndToEndFaults, AFullDiskDuringTheRewriteIsPutBackAndTheRerunKeepsTheOriginal) {
  TempDirectory dir;
  const testing::SmallFileSystem small(dir / "small", "256k");
  if (!small.mounted()) GTEST_SKIP() << "cannot mount a small tmpfs here (needs root)";
  // The last line is 299 levels deep, so the rewrite adds 3 * (299 * 300 / 2) = 134550 bytes and
  // comes to 136350.
  const std::string nested = RepeatedLines(300, "IF A");  // 1800 bytes, rewritten 136 KB
  WriteBytes(small / "A.PRG", nested);
  // Fills 131072 of the 262144 bytes. The remaining half has room for the program and its backup
  // but not for the 136350 bytes of the rewrite.
  WriteBytes(small / "FILLER", std::string(128 * 1024, 'f'));

  const testing::ProgramRun full = RunQuorvaneIn(small.path());
  EXPECT_EQ(full.exit_status, 1);
  EXPECT_EQ(full.output, Report("Disk full", "0009:001C"));
  EXPECT_EQ(full.errors,
            "quorvane: A.PRG: No space left on device; A.PRG was put back as it was (its copy is "
            "A.BAK)\n");
  EXPECT_EQ(ReadBytes(small / "A.PRG"), nested) << "put back from the backup";
  EXPECT_EQ(ReadBytes(small / "A.BAK"), nested);

  // The natural next step: free some space and run again.
  fs::remove(small / "FILLER");
  const testing::ProgramRun again = RunQuorvaneIn(small.path());
  EXPECT_EQ(again.exit_status, 0) << again.output;
  // The rerun makes its backup from A.PRG, so this holds only because the failed run had put the
  // complete text back.
  EXPECT_EQ(ReadBytes(small / "A.BAK"), nested) << "the backup still holds the original";
  EXPECT_EQ(ReadBytes(small / "A.PRG").size(), 1800u + 3u * (299u * 300u / 2u));
  EXPECT_THAT(Entries(small.path()), ElementsAre("A.BAK", "A.PRG"));
}

TEST(EndToEndFaults, ARunKilledWhileRewritingLeavesAMarkThatStopsTheNextRun) {
  // What a run killed half way through A.PRG leaves: the marker, a cut-short
  // A.PRG, its original in A.BAK.
  TempDirectory dir;
  // Cut off before the endif. Treated as an ordinary program, this stump could be copied over
  // A.BAK, the one place where the original survives.
  WriteBytes(dir / "A.PRG", "if a\r\n   x\r\n");
  WriteBytes(dir / "A.BAK", kA);
  WriteBytes(dir / "A.PRG.quorvane-rewrite", "left by a run that was killed\n");
  // This program needs re-indenting, so finding it unchanged shows that the marker is looked for
  // before any program is handled.
  WriteBytes(dir / "B.PRG", kC);
  const auto before = Snapshot(dir.path());

  const testing::ProgramRun run = RunQuorvaneIn(dir.path());
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.output, Report("Unfinished rewrite of A.PRG: its original is in A.BAK", "000D:0000"));
  EXPECT_EQ(run.errors,
            "quorvane: A.PRG: an earlier run was cut short while it rewrote it; nothing was "
            "touched; look at A.PRG, and if it is cut short copy A.BAK over it, then remove "
            "A.PRG.quorvane-rewrite\n");
  EXPECT_EQ(Snapshot(dir.path()), before) << "nothing is touched, B.PRG included";
}

// What a run of several jobs killed half way leaves: the directory's marker,
// which says how many jobs there were, and a marker of each job that was
// rewriting a program. The next run, of any number of jobs, and --check stop
// on the program a job's marker names; once the user has dealt with it and
// removed that marker, the directory's marker marks nothing and goes.
TEST(EndToEndFaults, ARunOfSeveralJobsKilledWhileRewritingStopsTheNextRunAtTheProgramAJobMarked) {
  TempDirectory dir;
  WriteBytes(dir / "A.PRG", "if a\r\n   x\r\n");
  WriteBytes(dir / "A.BAK", kA);
  WriteBytes(dir / "B.PRG", kC);
  WriteBytes(dir / ".quorvane-rewrite", "Quorvane was rewriting programs of this directory\njobs (1 bytes): 4\n");
  WriteBytes(dir / ".quorvane-rewrite-3", "Quorvane was rewriting\nprogram (5 bytes): A.PRG\nbackup (5 bytes): A.BAK\n");
  WriteBytes(dir / ".quorvane-backup-2", kC);  // a job's copy of B.PRG, not yet its backup
  const auto before = Snapshot(dir.path());
  for (const std::vector<std::string>& arguments : {std::vector<std::string>{}, {"-j", "4"}}) {
    SCOPED_TRACE(::testing::PrintToString(arguments));
    RunOptions options;
    options.arguments = arguments;
    const testing::ProgramRun run = RunQuorvaneIn(dir.path(), options);
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.output, Report("Unfinished rewrite of A.PRG: its original is in A.BAK", "000D:0000"));
    EXPECT_EQ(run.errors,
              "quorvane: A.PRG: an earlier run was cut short while it rewrote it; nothing was "
              "touched; look at A.PRG, and if it is cut short copy A.BAK over it, then remove "
              ".quorvane-rewrite-3\n");
    EXPECT_EQ(Snapshot(dir.path()), before) << "nothing is touched, B.PRG included";
  }
  RunOptions check;
  check.arguments = {"--check"};
  EXPECT_THAT(RunQuorvaneIn(dir.path(), check).output,
              HasSubstr("A.PRG: an earlier run was cut short while it rewrote it; a run would stop here\n"));

  fs::remove(dir / ".quorvane-rewrite-3");
  const testing::ProgramRun again = RunQuorvaneIn(dir.path());
  EXPECT_EQ(again.exit_status, 0) << again.errors;
  EXPECT_EQ(again.errors, "quorvane: removed .quorvane-backup-2, left by a run that was cut short\n");
  EXPECT_THAT(Entries(dir.path()), ElementsAre("A.BAK", "A.PRG", "B.BAK", "B.PRG"))
      << "the idle marker went, and the work file";
  EXPECT_EQ(ReadBytes(dir / "A.BAK"), kA) << "an unchanged program keeps the earlier backup";
}

// A limit on open files (`ulimit -n`) that one job keeps within: a run of
// many jobs takes no more of them than the limit leaves room for, and gives
// what one job gives, instead of stopping on "Too many files".
TEST(EndToEndFaults, ALowLimitOnOpenFilesGivesWhatOneJobGives) {
  std::map<std::string, std::string> by_one;
  for (const char* jobs : {"1", "16", "256"}) {
    SCOPED_TRACE(std::string("-j ") + jobs);
    TempDirectory dir;
    for (int k = 1; k <= 40; ++k) WriteBytes(dir / ("P" + std::to_string(k) + ".PRG"), RepeatedLines(200, "  ? x"));
    RunOptions options;
    options.arguments = {"-j", jobs};
    options.open_files_limit = 32;
    const testing::ProgramRun run = RunQuorvaneIn(dir.path(), options);
    EXPECT_EQ(run.exit_status, 0) << run.output << run.errors;
    EXPECT_EQ(run.output, "");
    std::map<std::string, std::string> files;
    for (const std::string& name : Entries(dir.path())) files[name] = ReadBytes(dir / name);
    if (by_one.empty()) by_one = files;
    EXPECT_EQ(files, by_one);
  }
  EXPECT_EQ(by_one.size(), 80u) << "each program and its backup";
}

// A job's marker whose directory's marker is gone (removed by a user who
// took it for the whole story, or by an earlier version, which knew only
// that one and said to remove it) still marks its program: a run over the
// directory, of any number of jobs, and --check stop on it, and the cut
// text never becomes the program's backup.
TEST(EndToEndFaults, AJobsMarkerStopsTheNextRunWithoutTheDirectorysMarker) {
  const struct {
    const char* what;
    const char* directory_marker;  // null: none
  } cases[] = {
      {"the directory's marker removed", nullptr},
      {"the directory's marker of a later run of fewer jobs",
       "Quorvane was rewriting programs of this directory\njobs (1 bytes): 2\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDirectory dir;
    WriteBytes(dir / "A.PRG", "if a\r\n   x\r\nendif\r\n");  // cut short where its blocks balance
    WriteBytes(dir / "A.BAK", kA + "? more\r\n");
    WriteBytes(dir / "B.PRG", kC);
    if (c.directory_marker != nullptr) WriteBytes(dir / ".quorvane-rewrite", c.directory_marker);
    WriteBytes(dir / ".quorvane-rewrite-7", "Quorvane was rewriting\nprogram (5 bytes): A.PRG\nbackup (5 bytes): A.BAK\n");
    const auto before = Snapshot(dir.path());
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{}, {"-j", "4"}, {"-k"}}) {
      SCOPED_TRACE(::testing::PrintToString(arguments));
      RunOptions options;
      options.arguments = arguments;
      const testing::ProgramRun run = RunQuorvaneIn(dir.path(), options);
      EXPECT_EQ(run.exit_status, 1);
      EXPECT_EQ(run.output, Report("Unfinished rewrite of A.PRG: its original is in A.BAK", "000D:0000"));
      EXPECT_THAT(run.errors, HasSubstr("copy A.BAK over it, then remove .quorvane-rewrite-7"));
      EXPECT_EQ(Snapshot(dir.path()), before) << "nothing is touched, A.BAK least of all";
    }
    RunOptions check;
    check.arguments = {"--check"};
    EXPECT_THAT(RunQuorvaneIn(dir.path(), check).output,
                HasSubstr("A.PRG: an earlier run was cut short while it rewrote it; a run would stop here\n"));
  }
}

// The owner and group of each name, as stat gives them.
std::pair<uid_t, gid_t> OwnerOf(const fs::path& file) {
  struct stat info {};
  EXPECT_EQ(lstat(file.c_str(), &info), 0) << file;
  return {info.st_uid, info.st_gid};
}

// A directory whose set-group-ID bit gives every new file its group, 50
// here: the backups and a linked program's new file must still take the
// program's owner and group, or that group could read what it could not.
TEST(EndToEndFaults, BackupsAndNewFilesKeepTheOwnerInASetGroupIdDirectory) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give a directory another group";
  TempDirectory dir;
  fs::create_directory(dir / "shared");
  const fs::path shared = dir / "shared";
  ASSERT_EQ(chown(shared.c_str(), 0, 50), 0);
  ASSERT_EQ(chmod(shared.c_str(), 02775), 0);
  WriteBytes(shared / "T.PRG", kA);
  WriteBytes(shared / "L.PRG", kA);
  fs::create_hard_link(shared / "L.PRG", shared / "SNAP.TXT");
  for (const char* name : {"T.PRG", "L.PRG"}) {
    ASSERT_EQ(chown((shared / name).c_str(), 0, 0), 0);
    ASSERT_EQ(chmod((shared / name).c_str(), 0640), 0);
  }
  const testing::ProgramRun run = RunQuorvaneIn(shared);
  ASSERT_EQ(run.exit_status, 0) << run.output << run.errors;
  EXPECT_EQ(ReadBytes(shared / "L.PRG"), kAOut);
  EXPECT_EQ(ReadBytes(shared / "SNAP.TXT"), kA);
  for (const char* name : {"T.PRG", "T.BAK", "L.PRG", "L.BAK", "SNAP.TXT"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(OwnerOf(shared / name), std::make_pair(uid_t{0}, gid_t{0}));
    EXPECT_EQ(fs::status(shared / name).permissions() & fs::perms::mask, fs::perms(0640));
  }
}

// A user whose backup cannot take the program's group (one it is not in):
// the group the directory gives the backup gets no access to it.
TEST(EndToEndFaults, ABackupInAnotherGroupGivesThatGroupNoAccess) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run as another user";
  TempDirectory dir;
  fs::create_directory(dir / "shared");
  const fs::path shared = dir / "shared";
  ASSERT_EQ(chown(shared.c_str(), 0, 50), 0);
  ASSERT_EQ(chmod(shared.c_str(), 02777), 0);
  WriteBytes(shared / "T.PRG", kA);
  ASSERT_EQ(chown((shared / "T.PRG").c_str(), 65534, 0), 0);
  ASSERT_EQ(chmod((shared / "T.PRG").c_str(), 0640), 0);
  RunOptions options;
  options.user = 65534;
  const testing::ProgramRun run = RunQuorvaneIn(shared, options);
  ASSERT_EQ(run.exit_status, 0) << run.output << run.errors;
  EXPECT_EQ(ReadBytes(shared / "T.PRG"), kAOut);
  EXPECT_EQ(OwnerOf(shared / "T.PRG"), std::make_pair(uid_t{65534}, gid_t{0})) << "rewritten in place";
  EXPECT_EQ(OwnerOf(shared / "T.BAK"), std::make_pair(uid_t{65534}, gid_t{50}));
  EXPECT_EQ(fs::status(shared / "T.BAK").permissions() & fs::perms::mask, fs::perms(0600));
}

// A program with other names rewritten by a user who may write it but not
// own it: its new file would be that user's, so the rename would give the
// program away. The run stops before the rename, touching neither name.
TEST(EndToEndFaults, ALinkedProgramThatWouldChangeOwnerIsNotRewritten) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run as another user";
  TempDirectory dir;
  fs::permissions(dir.path(), fs::perms::all);  // anyone may make files here
  WriteBytes(dir / "L.PRG", kA);
  fs::create_hard_link(dir / "L.PRG", dir / "SNAP.TXT");
  ASSERT_EQ(chown((dir / "L.PRG").c_str(), 0, 0), 0);
  ASSERT_EQ(chmod((dir / "L.PRG").c_str(), 0666), 0);
  RunOptions options;
  options.user = 65534;
  RunOptions check = options;
  check.arguments = {"--check"};
  const testing::ProgramRun checked = RunQuorvaneIn(dir.path(), check);
  EXPECT_EQ(checked.exit_status, 1) << "--check says what the run does";
  EXPECT_EQ(checked.output, "L.PRG: Path/File access error (it has other names, so it is rewritten as a new file, "
                            "which cannot keep its owner and group); a run would stop here\n");
  const testing::ProgramRun run = RunQuorvaneIn(dir.path(), options);
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.output, Report("Path/File access error", "0008:000D"));
  EXPECT_EQ(run.errors,
            "quorvane: L.PRG: it has other names, so it is rewritten as a new file, which cannot keep its owner "
            "and group; L.PRG was left as it was\n");
  EXPECT_EQ(ReadBytes(dir / "L.PRG"), kA);
  EXPECT_EQ(ReadBytes(dir / "SNAP.TXT"), kA);
  EXPECT_EQ(OwnerOf(dir / "L.PRG"), std::make_pair(uid_t{0}, gid_t{0}));
  EXPECT_THAT(Entries(dir.path()), ElementsAre("L.PRG", "SNAP.TXT")) << "refused before its backup is placed";
}

// The access list of a file, whole, or nothing when it has none.
std::optional<std::string> AccessListOf(const fs::path& file) {
  char list[4096];
  const ssize_t size = getxattr(file.c_str(), "system.posix_acl_access", list, sizeof list);
  if (size < 0) return std::nullopt;
  return std::string(list, static_cast<std::size_t>(size));
}

// A program whose access list lets one more user read it: the list goes
// with its backup, and with the new file of a program with other names. A
// program without a list gives them none, whatever list a directory's
// default would give a new file: that would let in whom the program does not.
TEST(EndToEndFaults, TheAccessListGoesWithTheBackupAndALinkedProgramsNewFile) {
  const struct {
    const char* what;
    bool program_list;  // else: the directory's default list
  } cases[] = {
      {"a program with a list of its own", true},
      {"a program without one, in a directory with a default list", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDirectory dir;
    WriteBytes(dir / "A.PRG", kA);
    WriteBytes(dir / "L.PRG", kC);
    fs::create_hard_link(dir / "L.PRG", dir / "SNAP.TXT");
    const std::vector<std::string> lists_set =
        c.program_list ? std::vector<std::string>{"-m u:65534:r '" + (dir / "A.PRG").string() + "'",
                                                  "-m u:65534:r '" + (dir / "L.PRG").string() + "'"}
                       : std::vector<std::string>{"-d -m u:65534:rw '" + dir.path().string() + "'"};
    for (const std::string& arguments : lists_set) {
      const std::string command = "setfacl " + arguments + " 2>/dev/null";
      if (std::system(command.c_str()) != 0) GTEST_SKIP() << "no setfacl, or no access lists on this file system";
    }
    const std::optional<std::string> list = AccessListOf(dir / "A.PRG");
    ASSERT_EQ(list.has_value(), c.program_list);
    const testing::ProgramRun run = RunQuorvaneIn(dir.path());
    ASSERT_EQ(run.exit_status, 0) << run.output << run.errors;
    EXPECT_EQ(ReadBytes(dir / "L.PRG"), kCOut);
    EXPECT_EQ(ReadBytes(dir / "SNAP.TXT"), kC);
    for (const char* name : {"A.PRG", "A.BAK", "L.PRG", "L.BAK"}) {
      SCOPED_TRACE(name);
      EXPECT_EQ(AccessListOf(dir / name), list);
      EXPECT_EQ(fs::status(dir / name).permissions() & fs::perms::mask, fs::perms(0644));
    }
  }
}

}  // namespace
}  // namespace quorvane
