// --check's verdict against what a run does, on the built program: each
// fixture is made twice, --check runs in one copy and a run in the other,
// and the check must promise what the run did: the same exit status, the
// same programs changed, and a stop on the file the run stopped at, in the
// run's own words.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/sysmacros.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>

#include "support/run_program.h"
#include "support/small_file_system.h"
#include "support/temp_directory.h"

namespace quorvane {
namespace {

namespace fs = std::filesystem;
using testing::ProgramRun;
using testing::ReadBytes;
using testing::RunOptions;
using testing::RunQuorvaneIn;
using testing::TempDirectory;
using testing::WriteBytes;

// The user for fixtures run without root's rights; Chown uses the same number for the group.
constexpr uid_t kNobody = 65534;
const std::string kChanges = "  if a\r\nx\r\nendif\r\n";
const std::string kRight = "IF A\r\n   X\r\nENDIF\r\n";

// What a fixture holds on to until both programs have run: a mount, flags to clear.
using Keep = std::vector<std::shared_ptr<void>>;

// lchown acts on a symbolic link itself and not on its target. A failed ASSERT leaves only this
// helper, so the fixture goes on, with the test marked as failed.
void Chown(const fs::path& path, uid_t user) { ASSERT_EQ(lchown(path.c_str(), user, user), 0) << path; }

// Sets the immutable or append-only flag; false where the file system has none.
bool AddInodeFlag(const fs::path& path, int flag, Keep& keep) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK);
  if (fd < 0) return false;
  int flags = 0;
  // Reads the present flags, adds the new one and writes the whole set back, so flags already
  // there survive. The comma lets the change happen between the two calls, and only if the read
  // succeeded.
  const bool set = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags |= flag, ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0);
  close(fd);
  if (set) {
    // A shared_ptr runs its deleter even when it holds a null pointer, so this entry serves purely
    // as a cleanup step. The path and flag are captured by value because it runs after this
    // function has returned.
    keep.push_back(std::shared_ptr<void>(nullptr, [path, flag](void*) {
      const int again = open(path.c_str(), O_RDONLY | O_NONBLOCK);
      int now = 0;
      if (again >= 0 && ioctl(again, FS_IOC_GETFLAGS, &now) == 0) {
        // The flags are read afresh and only this bit is cleared. Without that, the immutable or
        // append-only file could not be deleted with its directory.
        now &= ~flag;
        ioctl(again, FS_IOC_SETFLAGS, &now);
      }
      if (again >= 0) close(again);
    }));
  }
  return set;
}

// Every regular file below `directory` with its bytes.
std::map<std::string, std::string> Files(const fs::path& directory) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(directory)) {
    // is_regular_file follows links, so the second test is what keeps a link's target, such as
    // /etc/passwd, out of the map. FIFOs and devices fail the first test and are never opened for
    // reading.
    if (entry.is_regular_file() && !entry.is_symlink()) {
      // Relative names make entries from the two copies comparable. A program with two hard links
      // appears once under each name.
      files[fs::relative(entry.path(), directory).string()] = ReadBytes(entry.path());
    }
  }
  return files;
}

// Line feeds are dropped and a last line without one still counts; an empty text gives no lines.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The table below fills this by position, so a new field belongs at the end, with a default. In
// `stops_at`, no value means the run must finish, while an empty string means it must stop without
// naming a file.
struct Fixture {
  const char* what;
  // Makes the fixture in `directory`; false where this host cannot.
  std::function<bool(const fs::path& directory, Keep& keep)> make;
  // The file the run stops at ("" for a stop before any file); none when it finishes.
  std::optional<std::string> stops_at = std::nullopt;
  std::vector<std::string> paths = {};  // the run's and the check's paths and options
  // Such a fixture is skipped unless the test itself runs as root.
  bool as_nobody = false;               // run as an ordinary user, not root
  // The empty default is found in any text, so it adds no demand.
  std::string run_says = "";            // words the run's stop line must hold besides
};

ProgramRun RunIn(const fs::path& directory, const Fixture& fixture, bool check) {
  RunOptions options;
  // A program that hangs, for instance on opening a FIFO, ends up as `timed_out`, which the test
  // asserts against.
  options.timeout = std::chrono::seconds(10);
  // This option is the only difference between the check's command and the run's.
  if (check) options.arguments.push_back("--check");
  options.arguments.insert(options.arguments.end(), fixture.paths.begin(), fixture.paths.end());
  if (fixture.as_nobody) options.user = kNobody;
  return RunQuorvaneIn(directory, options);
}

// The programs a check says would change.
std::set<std::string> ListedAsChanging(const ProgramRun& check) {
  std::set<std::string> names;
  const std::string tail = ": would be re-indented";
  for (const std::string& line : Lines(check.output)) {
    // "A.PRG: would be re-indented" yields "A.PRG"; a line with more text after the tail is not
    // counted.
    if (line.ends_with(tail)) names.insert(line.substr(0, line.size() - tail.size()));
  }
  return names;
}

std::set<std::string> ChangedPrograms(const std::map<std::string, std::string>& before,
                                      const std::map<std::string, std::string>& after) {
  std::set<std::string> names;
  for (const auto& [name, bytes] : before) {
    const auto now = after.find(name);
    // Only names ending in upper-case ".PRG" that exist both before and after count, so a backup
    // the run creates or overwrites is not taken for a changed program.
    if (name.ends_with(".PRG") && now != after.end() && now->second != bytes) names.insert(name);
  }
  return names;
}

// The run's stop line, "quorvane: NAME: WHY; ..." or "quorvane: NAME line N:
// WHY; ...", as the line --check gives the same stop must hold it: the name
// first, then the same words.
void ExpectCheckSaysTheStop(const ProgramRun& run, const ProgramRun& check, const std::string& name) {
  // The stop is taken from the last line of the run's errors, so earlier lines there do not
  // matter.
  const std::vector<std::string> stop = Lines(run.errors);
  ASSERT_FALSE(stop.empty()) << "the run's stop line";
  const std::string& line = stop.back();
  ASSERT_TRUE(line.starts_with("quorvane: " + name)) << line;
  std::string head = line.substr(std::string("quorvane: ").size() + name.size());
  head = head.substr(0, head.find("; "));
  std::string expected_start = name;
  std::string words = head;
  std::smatch rules_stop;
  if (std::regex_match(head, rules_stop, std::regex(" line ([0-9]+): (.*)"))) {
    expected_start += ":" + rules_stop[1].str() + ": ";
    words = rules_stop[2];
  } else if (!name.empty()) {
    // Without a line number only ": " may stand between the name and the reason, and it is taken
    // off. With an empty name the head is used as it is.
    ASSERT_TRUE(head.starts_with(": ")) << line;
    words = head.substr(2);
  }
  // Both streams are searched, so the check may report the stop on either.
  const std::vector<std::string> said = Lines(check.output + check.errors);
  const bool found = std::any_of(said.begin(), said.end(), [&](const std::string& l) {
    // With a name, one and the same line must start with it and hold the words; without a name,
    // the words alone decide.
    return (name.empty() || l.starts_with(expected_start)) && l.find(words) != std::string::npos;
  });
  EXPECT_TRUE(found) << "the run stopped with \"" << line << "\"; the check said:\n" << check.output << check.errors;
}

TEST(EndToEndCheckParity, TheChecksVerdictIsTheRunsOutcome) {
  const bool root = geteuid() == 0;
  // Each `make` is called twice, once for each copy, so it must build everything below `d` and
  // give the same result both times. Returning false skips the fixture on this host.
  const Fixture fixtures[] = {
      {"already right", [](const fs::path& d, Keep&) { WriteBytes(d / "A.PRG", kRight); return true; }},
      {"changes", [](const fs::path& d, Keep&) {
         WriteBytes(d / "A.PRG", kChanges);
         WriteBytes(d / "B.PRG", kRight);
         return true;
       }},
      {"a block that does not balance", [](const fs::path& d, Keep&) {
         WriteBytes(d / "A.PRG", kChanges);
         // An ENDIF with no IF before it; A.PRG comes with it so that a program in need of changes
         // stands beside the one that stops.
         WriteBytes(d / "B.PRG", "x\r\nENDIF\r\n");
         return true;
       }, "B.PRG"},
      {"a read-only program", [](const fs::path& d, Keep&) {
         WriteBytes(d / "A.PRG", kRight);
         // Permission bits do not hold root back, yet the stop is expected for root as well, so it
         // cannot depend on a write being refused by the system. The text is kRight, so needing no
         // change must not hide the stop.
         fs::permissions(d / "A.PRG", fs::perms::owner_read);
         return true;
       }, "A.PRG"},
      {"a read-only program whose text also stops", [](const fs::path& d, Keep&) {
         // Two reasons to stop meet in one file, and the check must give the one the run gives.
         WriteBytes(d / "A.PRG", "ENDIF\r\n");
         fs::permissions(d / "A.PRG", fs::perms::owner_read);
         return true;
       }, "A.PRG"},
      {"a read-only backup", [](const fs::path& d, Keep&) {
         WriteBytes(d / "A.PRG", kChanges);
         WriteBytes(d / "A.BAK", "old");
         fs::permissions(d / "A.BAK", fs::perms::owner_read);
         return true;
       }, "A.PRG"},
      {"a backup that is a FIFO", [](const fs::path& d, Keep&) {
         WriteBytes(d / "A.PRG", kRight);
         // Opening a FIFO can block until the other end is opened, so a program that simply opened
         // this backup could run into the timeout.
         return mkfifo((d / "A.BAK").c_str(), 0644) == 0;
       }, "A.PRG"},
      {"a backup that is a device", [](const fs::path& d, Keep&) {
         WriteBytes(d / "A.PRG", kChanges);
         // Making a device node takes privileges; where mknod fails, the fixture is skipped.
         return mknod((d / "A.BAK").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;  // as /dev/null
       }, "A.PRG"},
      {"a backup that is a directory", [](const fs::path& d, Keep&) {
         WriteBytes(d / "A.PRG", kChanges);
         return fs::create_directory(d / "A.BAK");
       }, "A.PRG"},
      {"a backup that is a symbolic link", [](const fs::path& d, Keep&) {
         WriteBytes(d / "A.PRG", kChanges);
         fs::create_symlink("/etc/passwd", d / "A.BAK");
         return true;
       }, "A.PRG"},
      {"a marker that names its program", [](const fs::path& d, Keep&) {
         WriteBytes(d / "A.PRG", kRight);
         WriteBytes(d / "B.PRG", kChanges);
         // The marker's name is the program's name with ".quorvane-rewrite" added; the next
         // fixture uses the suffix alone, which leaves no program to name.
         WriteBytes(d / "B.PRG.quorvane-rewrite", "left by a run that was killed\n");
         return true;
       }, "B.PRG"},
      {"a marker that names no program", [](const fs::path& d, Keep&) {
         WriteBytes(d / "A.PRG", kRight);
         WriteBytes(d / "B.PRG", kChanges);
         WriteBytes(d / ".quorvane-rewrite", "");  // a power cut took its text
         return true;
       }, "", {}, false, "a program here"},
      {"two names of one program in one directory", [](const fs::path& d, Keep&) {
         WriteBytes(d / "A.PRG", kChanges);
         // No stop is expected, and ListedAsChanging must match ChangedPrograms name by name, so
         // the check has to agree on both links.
         fs::create_hard_link(d / "A.PRG", d / "B.PRG");
         return true;
       }},
      {"a snapshot by hard links inside the tree", [](const fs::path& d, Keep&) {
         fs::create_directories(d / "live");
         fs::create_directories(d / "snap");
         WriteBytes(d / "live" / "A.PRG", kChanges);
         fs::create_hard_link(d / "live" / "A.PRG", d / "snap" / "A.PRG");
         return true;
       }, std::nullopt, {"-r"}},
      {"a snapshot by hard links, both named", [](const fs::path& d, Keep&) {
         fs::create_directories(d / "live");
         fs::create_directories(d / "snap");
         WriteBytes(d / "live" / "A.PRG", kChanges);
         fs::create_hard_link(d / "live" / "A.PRG", d / "snap" / "A.PRG");
         // The order of the arguments is part of the case: the snapshot's name comes before the
         // live one.
         return true;
       }, std::nullopt, {"snap/A.PRG", "live/A.PRG"}},
      {"one directory by two paths", [](const fs::path& d, Keep&) {
         fs::create_directories(d / "live");
         WriteBytes(d / "live" / "A.PRG", kChanges);
         fs::create_hard_link(d / "live" / "A.PRG", d / "live" / "B.PRG");
         // The target is relative, so each copy's link leads to the `live` of that same copy.
         fs::create_directory_symlink("live", d / "link");
         return true;
       }, std::nullopt, {"live", "link"}},
      {"an immutable program", [](const fs::path& d, Keep& keep) {
         WriteBytes(d / "A.PRG", kChanges);
         // The flag goes on last, since an immutable file can no longer be written. The result is
         // passed on, so a file system without flags skips the fixture.
         return AddInodeFlag(d / "A.PRG", FS_IMMUTABLE_FL, keep);
       }, "A.PRG"},
      {"an append-only program", [](const fs::path& d, Keep& keep) {
         WriteBytes(d / "A.PRG", kRight);
         return AddInodeFlag(d / "A.PRG", FS_APPEND_FL, keep);
       }, "A.PRG"},
      {"an immutable backup", [](const fs::path& d, Keep& keep) {
         WriteBytes(d / "A.PRG", kChanges);
         WriteBytes(d / "A.BAK", "old");
         return AddInodeFlag(d / "A.BAK", FS_IMMUTABLE_FL, keep);
       }, "A.PRG"},
      {"a read-only mount", [](const fs::path& d, Keep& keep) {
         auto mounted = std::make_shared<testing::SmallFileSystem>(d / "ro", "64k");
         if (!mounted->mounted()) return false;
         WriteBytes(d / "ro" / "A.PRG", kChanges);
         // Handed to `keep` before the remount, so the mount outlives this lambda whether or not
         // the remount succeeds. The program has to be written before the mount turns read-only.
         keep.push_back(mounted);
         return mount(nullptr, (d / "ro").c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
       }, "ro/A.PRG", {"ro"}},
      {"a directory that is not writable for the user", [](const fs::path& d, Keep&) {
         WriteBytes(d / "A.PRG", kChanges);
         // The user owns the program and may write it, but the directory stays root's with mode
         // 755, so no file can be created beside it.
         Chown(d / "A.PRG", kNobody);
         fs::permissions(d, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
         return true;
       }, "A.PRG", {}, true},
      {"a sticky directory whose backup is another user's", [](const fs::path& d, Keep&) {
         WriteBytes(d / "A.PRG", kChanges);
         Chown(d / "A.PRG", kNobody);
         WriteBytes(d / "A.BAK", "root's own");
         fs::permissions(d / "A.BAK", fs::perms::all);
         // In a sticky directory only the owner of a file or of the directory, or root, may rename
         // or delete that file. The backup's open mode lets the user write into it but not replace
         // it.
         fs::permissions(d, fs::perms::all | fs::perms::sticky_bit);
         return true;
       }, "A.PRG", {}, true},
      {"a sticky directory whose linked program is another user's", [](const fs::path& d, Keep&) {
         WriteBytes(d / "A.PRG", kChanges);
         fs::permissions(d / "A.PRG", fs::perms::all);
         // The second name is what sets this case apart from the later sticky one with a single
         // name, which is expected to finish.
         fs::create_hard_link(d / "A.PRG", d / "B.PRG");
         fs::permissions(d, fs::perms::all | fs::perms::sticky_bit);
         return true;
       }, "A.PRG", {}, true},
      {"a linked program of another user, writable for all: its new file would change its owner",
       [](const fs::path& d, Keep&) {
         WriteBytes(d / "A.PRG", kChanges);
         fs::permissions(d / "A.PRG", fs::perms::all);
         // Here the directory is not sticky, so the stop does not come from a ban on replacing
         // files. The other name does not end in ".PRG".
         fs::create_hard_link(d / "A.PRG", d / "SNAP.TXT");
         fs::permissions(d, fs::perms::all);
         return true;
       }, "A.PRG", {}, true},
      {"a sticky directory whose program is another user's, writable for all", [](const fs::path& d, Keep&) {
         WriteBytes(d / "A.PRG", kChanges);
         fs::permissions(d / "A.PRG", fs::perms::all);
         fs::permissions(d, fs::perms::all | fs::perms::sticky_bit);
         return true;
       }, std::nullopt, {}, true},
      {"a program in the tree that the user may not read", [](const fs::path& d, Keep&) {
         fs::create_directories(d / "sub");
         WriteBytes(d / "A.PRG", kChanges);
         WriteBytes(d / "sub" / "B.PRG", kChanges);
         for (const char* name : {"A.PRG", "sub", "sub/B.PRG"}) Chown(d / name, kNobody);
         // Write permission alone: the owner may not read the file. Ownership matters here,
         // because the owner's bits are the ones that apply to this user.
         fs::permissions(d / "sub" / "B.PRG", fs::perms::owner_write);
         fs::permissions(d, fs::perms::all);
         return true;
       }, "sub/B.PRG", {"-r"}, true},
      {"a directory in the tree that the user may not list", [](const fs::path& d, Keep&) {
         fs::create_directories(d / "sub");
         WriteBytes(d / "A.PRG", kChanges);
         WriteBytes(d / "sub" / "B.PRG", kChanges);
         for (const char* name : {"A.PRG", "sub", "sub/B.PRG"}) Chown(d / name, kNobody);
         // Without the read bit the directory can be entered but not listed, so the run stops with
         // no program to name and `run_says` checks the words instead.
         fs::permissions(d / "sub", fs::perms::owner_write | fs::perms::owner_exec);
         fs::permissions(d, fs::perms::all);
         return true;
       }, "", {"-r"}, true, "cannot list sub: "},
  };
  for (const Fixture& fixture : fixtures) {
    SCOPED_TRACE(fixture.what);
    if (fixture.as_nobody && !root) {
      // Printed instead of using GTEST_SKIP, which would end the whole test and drop the fixtures
      // that follow.
      std::cout << "[ SKIPPED  ] " << fixture.what << ": needs root to run as another user\n";
      continue;
    }
    TempDirectory checked;
    TempDirectory ran;
    // Declared after both directories, so it is destroyed before them: flags are cleared and
    // mounts released before the directories are removed. It also cleans up when only the first
    // `make` succeeded.
    Keep keep;
    if (!fixture.make(checked.path(), keep) || !fixture.make(ran.path(), keep)) {
      std::cout << "[ SKIPPED  ] " << fixture.what << ": this host cannot make it\n";
      continue;
    }
    const auto checked_before = Files(checked.path());
    const ProgramRun check = RunIn(checked.path(), fixture, true);
    // Compares names and bytes, so a backup or marker left by the check would show up as well as a
    // rewritten program.
    EXPECT_EQ(Files(checked.path()), checked_before) << "a check changes nothing";

    const auto before = Files(ran.path());
    const ProgramRun run = RunIn(ran.path(), fixture, false);
    // A timeout ends the whole test, not just this fixture, because the comparisons below would
    // mean nothing.
    ASSERT_FALSE(run.timed_out);
    ASSERT_FALSE(check.timed_out);
    const std::set<std::string> changed = ChangedPrograms(before, Files(ran.path()));
    const std::set<std::string> listed = ListedAsChanging(check);

    if (!fixture.stops_at) {
      EXPECT_EQ(run.exit_status, 0) << run.output << run.errors;
      EXPECT_EQ(listed, changed);
      // The exit statuses differ by design here: a run that changed programs ends with 0, while
      // the check ends with 1 if any would change.
      EXPECT_EQ(check.exit_status, changed.empty() ? 0 : 1) << check.output << check.errors;
      EXPECT_THAT(check.output, ::testing::Not(::testing::HasSubstr("would stop here")));
    } else {
      EXPECT_EQ(run.exit_status, 1) << run.output << run.errors;
      EXPECT_EQ(check.exit_status, 1) << check.output << check.errors;
      ExpectCheckSaysTheStop(run, check, *fixture.stops_at);
      EXPECT_THAT(run.errors, ::testing::HasSubstr(fixture.run_says));
      // A subset is enough, since the check may also list programs that the run did not get to.
      // std::includes needs sorted ranges, which std::set provides.
      EXPECT_TRUE(std::includes(listed.begin(), listed.end(), changed.begin(), changed.end()))
          << "what the run rewrote before it stopped, the check lists too";
      // The check's error text must not count zero stops when it has just reported one.
      EXPECT_THAT(check.errors, ::testing::Not(::testing::HasSubstr(", 0 would stop,"))) << "counted as a stop";
    }
  }
}

}  // namespace
}  // namespace quorvane
