// What the paths of a command line lead to, over an in-memory directory, in
// both hosts' spellings of a path: a program or a directory reached twice is
// taken once, and only Windows takes two cases of a name for one.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "session/run_targets.h"
#include "support/memory_file_system.h"

namespace quorvane::session {
namespace {

using platform::EntryKind;
using platform::PathStyle;
using quorvane::testing::FsCall;
using quorvane::testing::MemoryFileSystem;

// A unit as the table writes it: its directory part and its programs.
struct Unit {
  std::string directory_part;
  std::vector<std::string> programs;
  friend bool operator==(const Unit&, const Unit&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Unit& unit) {
    out << '"' << unit.directory_part << "\" {";
    for (const std::string& program : unit.programs) out << ' ' << program;
    return out << " }";
  }
};

std::vector<Unit> Units(const RunTargets& targets) {
  std::vector<Unit> units;
  for (const RunUnit& unit : targets.units) units.push_back({unit.directory_part, unit.programs});
  return units;
}

// Programs in two cases of one name (two files here), a name with a
// backslash in it (a file of the current directory on POSIX), and empty
// directories in two cases. The in-memory names are flat keys: each other
// spelling a case names is an entry of its own for the same file.
void Fill(MemoryFileSystem& files) {
  files.AddFile("A.PRG", "x\r\n");
  files.AddFile("a.prg", "y\r\n");
  files.AddFile("src/A.PRG", "x\r\n");
  files.AddFile("src\\A.PRG", "z\r\n");
  for (const char* spelling : {"./A.PRG", ".\\A.PRG"}) files.AddLink(spelling, "A.PRG");
  for (const char* spelling : {"src//A.PRG", "SRC\\a.prg"}) files.AddLink(spelling, "src/A.PRG");
  for (const char* directory : {"src", "empty", "./empty/", "EMPTY"}) files.AddSpecial(directory, EntryKind::Directory);
}

TEST(SessionRunTargets, APathReachedTwiceIsTakenOnceAndOnlyWindowsFoldsCase) {
  struct Case {
    PathStyle style;
    std::vector<std::string> paths;
    std::vector<Unit> units;
  };
  const Case cases[] = {
      // A program named twice, in one spelling or two.
      {PathStyle::kPosix, {"A.PRG", "A.PRG"}, {{"", {"A.PRG"}}}},
      {PathStyle::kPosix, {"A.PRG", "./A.PRG"}, {{"", {"A.PRG"}}}},
      {PathStyle::kPosix, {"src/A.PRG", "src//A.PRG"}, {{"src/", {"src/A.PRG"}}}},
      {PathStyle::kWindows, {"A.PRG", ".\\A.PRG"}, {{"", {"A.PRG"}}}},
      // Two cases of a name are two programs on POSIX, one on Windows.
      {PathStyle::kPosix, {"A.PRG", "a.prg"}, {{"", {"A.PRG", "a.prg"}}}},
      {PathStyle::kWindows, {"A.PRG", "a.prg"}, {{"", {"A.PRG"}}}},
      {PathStyle::kWindows, {"src/A.PRG", "SRC\\a.prg"}, {{"src/", {"src/A.PRG"}}}},
      // On POSIX a backslash is a byte of a name, not a separator.
      {PathStyle::kPosix, {"src\\A.PRG", "src/A.PRG"}, {{"", {"src\\A.PRG"}}, {"src/", {"src/A.PRG"}}}},
      // A directory named twice is one unit, so an empty one gives one notice.
      {PathStyle::kPosix, {"empty", "empty"}, {{"empty/", {}}}},
      {PathStyle::kPosix, {"empty", "./empty/"}, {{"empty/", {}}}},
      {PathStyle::kPosix, {"empty", "EMPTY"}, {{"empty/", {}}, {"EMPTY/", {}}}},
      {PathStyle::kWindows, {"empty", "EMPTY"}, {{"empty\\", {}}}},
      // A program of a directory the run takes whole is done with it.
      {PathStyle::kPosix, {"src/A.PRG", "src"}, {{"src/", {}}}},
  };
  for (const Case& c : cases) {
    std::string trace = c.style == PathStyle::kPosix ? "POSIX:" : "Windows:";
    for (const std::string& path : c.paths) trace += " " + path;
    SCOPED_TRACE(trace);
    MemoryFileSystem files;
    Fill(files);
    const RunTargets targets = FindRunTargets(files, c.paths, false, c.style);
    EXPECT_THAT(targets.refusals, ::testing::IsEmpty());
    EXPECT_EQ(Units(targets), c.units);
  }
}

// Each unit a run meets is one path's; an empty one named twice is one
// unit, so the run says so once.
TEST(SessionRunTargets, AnEmptyFolderNamedTwiceGetsOneNotice) {
  MemoryFileSystem files;
  Fill(files);
  const RunTargets targets = FindRunTargets(files, {"empty", "./empty/"}, false, PathStyle::kPosix);
  EXPECT_THAT(targets.refusals, ::testing::IsEmpty());
  std::vector<std::string> notices;
  VisitUnits(
      targets.units, [](const RunUnit&, bool) { return false; },
      [&](const std::string& path) { notices.push_back(NoProgramsNotice(path, false)); });
  EXPECT_THAT(notices, ::testing::ElementsAre("quorvane: no *.prg files in empty"));
}

// A subdirectory the host will not say what it is stays in the tree: the
// run stops there with the host's reason instead of passing it over.
TEST(SessionRunTargets, ASubdirectoryTheHostRefusesToInspectIsNotPassedOver) {
  MemoryFileSystem files;
  files.AddSpecial("top", EntryKind::Directory);
  files.AddSpecial("top/sub", EntryKind::Directory);
  files.AddFile("top/sub/A.PRG", "x\r\n");
  files.before_call = [&](FsCall call, const std::string& name) {
    if (call == FsCall::Inspect && name == "top/sub") {
      files.faults.push_back({files.calls(), {platform::HostErrorKind::IoFault, 5}});
    }
  };
  const RunTargets targets = FindRunTargets(files, {"top"}, true, PathStyle::kPosix);
  EXPECT_THAT(targets.refusals, ::testing::IsEmpty());
  EXPECT_EQ(Units(targets), (std::vector<Unit>{{"top/", {}}, {"top/sub/", {}}}));
  ASSERT_EQ(targets.units.size(), 2u);
  EXPECT_FALSE(targets.units[0].found_in_tree) << "named: a link there would be followed";
  EXPECT_TRUE(targets.units[1].found_in_tree) << "found by the walk: entered without following a link";
}

}  // namespace
}  // namespace quorvane::session
