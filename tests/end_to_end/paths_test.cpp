// The built program given directories and program files, with and without
// -r, as a user in a project of folders and CI call it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <dirent.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <vector>

#include "support/run_program.h"
#include "support/temp_directory.h"

namespace quorvane {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::RunQuorvaneIn;
using testing::RunQuorvaneWith;
using testing::TempDirectory;
using testing::WriteBytes;
using ::testing::HasSubstr;
using ::testing::UnorderedElementsAre;

// Every file of a tree by its path, symbolic links as where they lead,
// without following them.
std::map<std::string, std::string> TreeSnapshot(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string name = fs::relative(entry.path(), root).string();
    if (entry.is_symlink()) {
      files[name] = "-> " + fs::read_symlink(entry.path()).string();
    } else if (entry.is_regular_file()) {
      files[name] = ReadBytes(entry.path());
    } else if (!entry.is_directory()) {
      files[name] = "(special)";
    }
  }
  return files;
}

// A chain of `depth` directories of 200-byte names below `root`, whose whole
// path passes PATH_MAX: made, read and removed by descriptor, since no call
// that takes the whole path reaches its deepest directory.
class DeepChain {
 public:
  DeepChain(const fs::path& root, int depth) {
    levels_.push_back(open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    for (int k = 0; k < depth; ++k) {
      const std::string step = std::string(199, 'd') + static_cast<char>('a' + k % 26);
      if (mkdirat(levels_.back(), step.c_str(), 0755) != 0) throw std::runtime_error("mkdirat");
      levels_.push_back(openat(levels_.back(), step.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
      steps_.push_back(step);
      path_ += step + "/";
    }
  }
  ~DeepChain() {
    for (const std::string& name : Names()) unlinkat(levels_.back(), name.c_str(), 0);
    for (std::size_t k = steps_.size(); k > 0; --k) {
      close(levels_[k]);
      unlinkat(levels_[k - 1], steps_[k - 1].c_str(), AT_REMOVEDIR);
    }
    close(levels_.front());
  }
  DeepChain(const DeepChain&) = delete;
  DeepChain& operator=(const DeepChain&) = delete;

  // The deepest directory as a directory part, from `root`.
  const std::string& path() const { return path_; }

  void Write(const std::string& name, std::string_view bytes) {
    const int fd = openat(levels_.back(), name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const bool whole = fd >= 0 && write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    if (fd >= 0) close(fd);
    if (!whole) throw std::runtime_error("cannot write " + name);
  }
  std::optional<std::string> Read(const std::string& name) const {
    const int fd = openat(levels_.back(), name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string bytes;
    char buffer[4096];
    for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<std::size_t>(got));
    close(fd);
    return bytes;
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    DIR* dir = fdopendir(openat(levels_.back(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir == nullptr) return names;
    while (const dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
    return names;
  }

 private:
  std::vector<int> levels_;
  std::vector<std::string> steps_;
  std::string path_;
};

// A project of folders: programs to change, already right, with Unix line
// ends; a hidden folder and a symbolic link to a folder, which a tree walk
// passes over; a folder without programs. src/B.PRG leaves CaseOpenFlag set
// for src/C.PRG. With `with_stop`, two programs to stop on: lib/BAD.PRG, and
// case/C.PRG, the text of src/C.PRG in a folder of its own, where the flag
// starts clear.
void MakeTree(const fs::path& root, bool with_stop) {
  fs::create_directories(root / "src" / "deep");
  fs::create_directories(root / "empty");
  fs::create_directories(root / ".hidden");
  WriteBytes(root / "A.PRG", "IF A\r\nX\r\nENDIF\r\n");
  WriteBytes(root / "NOTES.TXT", "not a program\n");
  WriteBytes(root / "src" / "B.PRG", "DO CASE\r\n");
  WriteBytes(root / "src" / "C.PRG", "CASE X\r\nY\r\n");
  WriteBytes(root / "src" / "U.PRG", "if a\nx\nendif\n");
  WriteBytes(root / "src" / "deep" / "D.PRG", "IF A\r\n   X\r\nENDIF\r\n");
  WriteBytes(root / "src" / "deep" / "E.PRG", "DO CASE\r\nCASE X\r\nY\r\nENDCASE\r\n");
  WriteBytes(root / "empty" / "README.TXT", "nothing here\n");
  WriteBytes(root / ".hidden" / "H.PRG", "IF A\r\nX\r\nENDIF\r\n");
  fs::create_directory_symlink("src", root / "linked");
  if (with_stop) {
    fs::create_directories(root / "lib");
    WriteBytes(root / "lib" / "BAD.PRG", "X\r\nENDIF\r\n");
    fs::create_directories(root / "case");
    WriteBytes(root / "case" / "C.PRG", "CASE X\r\nY\r\n");
  }
}

// What the issue asks of a tree: each directory is handled as a plain run
// started in it, byte for byte, backups included; hidden folders and
// symbolic links are passed over.
TEST(EndToEndPaths, ARecursiveRunIsAPlainRunInEachDirectory) {
  TempDirectory recursive;
  TempDirectory one_by_one;
  MakeTree(recursive.path(), false);
  MakeTree(one_by_one.path(), false);

  const testing::ProgramRun run = RunQuorvaneWith(recursive.path(), {"-r"});
  EXPECT_EQ(run.exit_status, 0) << run.output << run.errors;
  EXPECT_EQ(run.errors, "quorvane: src/U.PRG has Unix line ends and was read as one line; run with --unix\n");
  for (const char* directory : {".", "src", "src/deep", "empty"}) {
    SCOPED_TRACE(directory);
    EXPECT_EQ(RunQuorvaneIn(one_by_one / directory).exit_status, 0);
  }
  EXPECT_EQ(TreeSnapshot(recursive.path()), TreeSnapshot(one_by_one.path()));
  const auto tree = TreeSnapshot(recursive.path());
  EXPECT_TRUE(tree.contains("src/deep/E.BAK")) << "subdirectories are taken";
  EXPECT_FALSE(tree.contains(".hidden/H.BAK")) << "hidden folders are passed over";

  // The same tree named from outside, with the path in front of each name.
  TempDirectory outside;
  MakeTree(outside / "project", false);
  EXPECT_EQ(RunQuorvaneWith(outside.path(), {"--recursive", "project"}).exit_status, 0);
  EXPECT_EQ(TreeSnapshot(outside / "project"), TreeSnapshot(one_by_one.path()));
}

TEST(EndToEndPaths, CheckNamesEachFileByThePathGiven) {
  const struct {
    std::vector<std::string> arguments;
    int status;
    std::string output;
    std::string errors;
  } cases[] = {
      {{"--check", "-r"}, 1,
       "A.PRG: would be re-indented\n"
       "case/C.PRG:1: CASE closes a block that is not open\n"
       "lib/BAD.PRG:2: ENDIF closes a block that is not open\n"
       "src/C.PRG: would be re-indented\n"
       "src/U.PRG: would be re-indented (it has Unix line ends and was read as one line; run with --unix)\n"
       "src/deep/E.PRG: would be re-indented\n",
       "4 files would be re-indented, 2 would stop, 2 already right\n"},
      {{"--check", "src"}, 1,
       "src/C.PRG: would be re-indented\n"
       "src/U.PRG: would be re-indented (it has Unix line ends and was read as one line; run with --unix)\n",
       "2 files would be re-indented, 0 would stop, 1 already right\n"},
      {{"--check", "--verbose", "-r", "./src//", "lib", "src/deep"}, 1,
       "./src//B.PRG: already re-indented\n"
       "./src//C.PRG: would be re-indented\n"
       "./src//U.PRG: would be re-indented (it has Unix line ends and was read as one line; run with --unix)\n"
       "./src//deep/D.PRG: already re-indented\n"
       "./src//deep/E.PRG: would be re-indented\n"
       "lib/BAD.PRG:2: ENDIF closes a block that is not open\n",
       "3 files would be re-indented, 1 would stop, 2 already right\n"},
      {{"--check", "src/deep/E.PRG", "A.PRG", "src/deep/D.PRG", "A.PRG"}, 1,
       "src/deep/E.PRG: would be re-indented\n"
       "A.PRG: would be re-indented\n",
       "2 files would be re-indented, 0 would stop, 1 already right\n"},
      {{"--check", "src/B.PRG", "src/C.PRG", "case/C.PRG"}, 1,  // CaseOpenFlag within a directory only
       "src/C.PRG: would be re-indented\ncase/C.PRG:1: CASE closes a block that is not open\n",
       "1 file would be re-indented, 1 would stop, 1 already right\n"},
      {{"--check", "src/deep", "src/deep/E.PRG"}, 1, "src/deep/E.PRG: would be re-indented\n",
       "1 file would be re-indented, 0 would stop, 1 already right\n"},
      {{"--check", "linked"}, 1,
       "linked/C.PRG: would be re-indented\n"
       "linked/U.PRG: would be re-indented (it has Unix line ends and was read as one line; run with --unix)\n",
       "2 files would be re-indented, 0 would stop, 1 already right\n"},
      {{"--check", "empty"}, 0, "", "quorvane: no *.prg files in empty\n"},
      {{"--check", "-r", "empty", "src/deep/D.PRG"}, 0, "",
       "quorvane: no *.prg files in empty or below\n0 files would be re-indented, 0 would stop, 1 already right\n"},
  };
  TempDirectory dir;
  MakeTree(dir.path(), true);
  const auto before = TreeSnapshot(dir.path());
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const testing::ProgramRun check = RunQuorvaneWith(dir.path(), c.arguments);
    EXPECT_EQ(check.exit_status, c.status);
    EXPECT_EQ(check.output, c.output);
    EXPECT_EQ(check.errors, c.errors);
  }
  EXPECT_EQ(TreeSnapshot(dir.path()), before) << "--check touches nothing";
}

// Every path is looked at before anything is touched; one that is not a
// directory or a program a run would take refuses the whole command.
TEST(EndToEndPaths, APathARunWouldNotTakeRefusesTheCommandAndTouchesNothing) {
  TempDirectory dir;
  MakeTree(dir.path(), false);
  fs::create_symlink("A.PRG", dir / "LINK.PRG");
  ASSERT_EQ(mkfifo((dir / "PIPE.PRG").c_str(), 0644), 0);
  WriteBytes(dir / "src" / ".X.PRG", "IF A\r\nX\r\nENDIF\r\n");
  const struct {
    std::vector<std::string> arguments;
    std::string errors;
  } cases[] = {
      {{"NOTES.TXT"}, "quorvane: NOTES.TXT: not a *.prg program; a path is a directory or a *.prg file\n"},
      {{"src", "missing"}, "quorvane: missing: no such file or directory\n"},
      {{"A.PRG", "LINK.PRG"}, "quorvane: LINK.PRG: a symbolic link, not a program; name the file it leads to\n"},
      {{"-r", "PIPE.PRG"}, "quorvane: PIPE.PRG: not a regular file or a directory\n"},
      {{"src/.X.PRG"}, "quorvane: src/.X.PRG: a hidden file, which a run passes over\n"},
      {{"--check", "", "x.txt"},
       "quorvane: '': no such file or directory\nquorvane: x.txt: no such file or directory\n"},
      {{"src/A.PRG/"}, "quorvane: src/A.PRG/: no such file or directory\n"},
  };
  const auto before = TreeSnapshot(dir.path());
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const testing::ProgramRun run = RunQuorvaneWith(dir.path(), c.arguments);
    EXPECT_EQ(run.exit_status, 2);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.errors, c.errors);
    EXPECT_EQ(TreeSnapshot(dir.path()), before) << "nothing touched";
  }
}

// Named on the command line, a directory that cannot be listed or a program
// that cannot be read would stop the run after the paths before it were
// done: the command is refused first.
TEST(EndToEndPaths, AnOperandTheUserCannotReadRefusesTheCommandAndTouchesNothing) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give files to another user";
  constexpr uid_t kNobody = 65534;
  TempDirectory dir;
  fs::create_directories(dir / "first");
  fs::create_directories(dir / "locked");
  WriteBytes(dir / "first" / "A.PRG", "  IF A\r\nX\r\nENDIF\r\n");
  WriteBytes(dir / "SECRET.PRG", "  IF A\r\nENDIF\r\n");
  for (const char* name : {"", "first", "first/A.PRG", "locked", "SECRET.PRG"}) {
    ASSERT_EQ(chown((dir / name).c_str(), kNobody, kNobody), 0) << name;
  }
  fs::permissions(dir / "locked", fs::perms::owner_write | fs::perms::owner_exec);
  fs::permissions(dir / "SECRET.PRG", fs::perms::owner_write);
  const struct {
    std::vector<std::string> arguments;
    std::string errors;
  } cases[] = {
      {{"first", "locked"}, "quorvane: locked: cannot be listed: Permission denied\n"},
      {{"-r", "first", "locked"}, "quorvane: locked: cannot be listed: Permission denied\n"},
      {{"first/A.PRG", "SECRET.PRG"}, "quorvane: SECRET.PRG: cannot be read: Permission denied\n"},
      {{"--check", "first", "SECRET.PRG"}, "quorvane: SECRET.PRG: cannot be read: Permission denied\n"},
      {{"--diff", "locked"}, "quorvane: locked: cannot be listed: Permission denied\n"},
  };
  const auto before = TreeSnapshot(dir.path());
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    testing::RunOptions options;
    options.arguments = c.arguments;
    options.user = kNobody;
    const testing::ProgramRun run = RunQuorvaneIn(dir.path(), options);
    EXPECT_EQ(run.exit_status, 2);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.errors, c.errors);
    EXPECT_EQ(TreeSnapshot(dir.path()), before) << "nothing touched, first/A.PRG included";
  }
}

// A stop ends the whole run: the directories before it are done, those
// after it untouched, and the plain-words line names the file by its path.
TEST(EndToEndPaths, AStopEndsTheWholeRunAndNamesTheFileByItsPath) {
  TempDirectory dir;
  MakeTree(dir.path(), true);
  const auto before = TreeSnapshot(dir.path());
  const testing::ProgramRun run = RunQuorvaneWith(dir.path(), {"-r"});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_THAT(run.output, HasSubstr("Illegal function call in module QUORVANE at address "));
  EXPECT_EQ(run.errors,
            "quorvane: case/C.PRG line 1: CASE closes a block that is not open; case/C.PRG was left as it "
            "was (its copy is case/C.BAK); the files before it were rewritten, those after it are untouched\n");
  const auto after = TreeSnapshot(dir.path());
  EXPECT_EQ(after.at("A.PRG"), "IF A\r\n   X\r\nENDIF\r\n");
  for (const auto& [name, bytes] : before) {
    if (name.starts_with("src/") || name.starts_with("lib/")) {
      EXPECT_EQ(after.at(name), bytes) << name;
    }
  }
  EXPECT_FALSE(after.contains("src/C.BAK"));
  EXPECT_FALSE(after.contains("lib/BAD.BAK"));
}

// The tree without its backups: what a run without them must leave.
std::map<std::string, std::string> WithoutBackups(std::map<std::string, std::string> tree) {
  std::erase_if(tree, [](const auto& entry) { return entry.first.ends_with(".BAK"); });
  return tree;
}

// Where nothing stops, -k changes nothing: the same bytes, lines and status.
TEST(EndToEndPaths, KeepGoingWhereNothingStopsIsTheSameRun) {
  const std::vector<std::vector<std::string>> commands = {
      {"-r"}, {"src", "A.PRG"}, {"--no-backup", "-r"}, {"--check", "-r"}, {"--diff", "-r"}, {"--check", "--verbose", "src"},
  };
  for (const std::vector<std::string>& command : commands) {
    SCOPED_TRACE(::testing::PrintToString(command));
    TempDirectory plain;
    TempDirectory going_on;
    MakeTree(plain.path(), false);
    MakeTree(going_on.path(), false);
    std::vector<std::string> with_k = command;
    with_k.insert(with_k.begin(), "-k");
    const testing::ProgramRun first = RunQuorvaneWith(plain.path(), command);
    const testing::ProgramRun second = RunQuorvaneWith(going_on.path(), with_k);
    EXPECT_EQ(second.exit_status, first.exit_status);
    EXPECT_EQ(second.output, first.output);
    EXPECT_EQ(second.errors, first.errors);
    EXPECT_EQ(TreeSnapshot(going_on.path()), TreeSnapshot(plain.path()));
  }
}

// With -k a stop is passed over: the program is left as it was, the run
// goes on with the next, the stops are told as they come and listed again
// at the end, and the status is 1. Without -k the same tree stops at the
// first (AStopEndsTheWholeRunAndNamesTheFileByItsPath).
TEST(EndToEndPaths, KeepGoingPassesOverEachStopAndListsThemAtTheEnd) {
  const struct {
    std::vector<std::string> arguments;
    const char* left;  // what a stopped program's line says it left
  } cases[] = {
      {{"-r", "-k"}, "was left as it was (its copy is %.BAK)"},
      {{"--keep-going", "--no-backup", "-r"}, "was left as it was"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    TempDirectory dir;
    TempDirectory good;
    MakeTree(dir.path(), true);
    MakeTree(good.path(), false);
    const auto before = TreeSnapshot(dir.path());
    const testing::ProgramRun run = RunQuorvaneWith(dir.path(), c.arguments);
    std::vector<std::string> without_k;
    for (const std::string& argument : c.arguments) {
      if (argument != "-k" && argument != "--keep-going") without_k.push_back(argument);
    }
    ASSERT_EQ(RunQuorvaneWith(good.path(), without_k).exit_status, 0);

    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.output,
              "\nIllegal function call in module QUORVANE at address 0007:0001\n"
              "\nIllegal function call in module QUORVANE at address 0007:0002\n")
        << "each report, with no key wait";
    const auto stop_line = [&](const std::string& program, int line, const std::string& keyword) {
      std::string left = c.left;
      if (const std::size_t at = left.find('%'); at != std::string::npos) {
        left.replace(at, 1, program.substr(0, program.size() - 4));
      }
      return "quorvane: " + program + " line " + std::to_string(line) + ": " + keyword +
             " closes a block that is not open; " + program + " " + left + "; the run went on\n";
    };
    const std::string stops = stop_line("case/C.PRG", 1, "CASE") + stop_line("lib/BAD.PRG", 2, "ENDIF");
    EXPECT_EQ(run.errors, stops +
                              "quorvane: src/U.PRG has Unix line ends and was read as one line; run with --unix\n"
                              "quorvane: 2 programs stopped and the run went on past them:\n" +
                              stops);
    auto after = TreeSnapshot(dir.path());
    for (const char* stopped : {"case/C.PRG", "lib/BAD.PRG"}) {
      EXPECT_EQ(after.at(stopped), before.at(stopped)) << stopped;
      after.erase(stopped);
    }
    // The programs after the stops were done as in a tree without them.
    std::erase_if(after, [](const auto& entry) {
      return entry.first.starts_with("case/") || entry.first.starts_with("lib/");
    });
    EXPECT_EQ(after, TreeSnapshot(good.path()));
  }
}

// A folder of more programs than a few jobs take at once: some leave
// CaseOpenFlag set for the next, some stop (none `with_stops` false), one
// has another name, one is right already, one is empty, two differ in case.
void MakeManyPrograms(const fs::path& folder, bool with_stops = true) {
  fs::create_directories(folder);
  for (int k = 0; k < 23; ++k) {
    std::string text;
    switch (k % 6) {
      case 0: text = "IF A\r\nX\r\nENDIF\r\n"; break;
      case 1: text = "DO CASE\r\n"; break;  // the flag set for the next
      case 2: text = with_stops ? "CASE X\r\nY\r\nENDCASE\r\n" : "CASE X\r\nY\r\n"; break;
      case 3: text = with_stops ? "X\r\nENDDO\r\n" : "X\r\n  IF B\r\nENDIF\r\n"; break;  // a stop
      case 4: text = "IF A\r\n   X\r\nENDIF\r\n"; break;
      case 5: text = k == 5 ? "" : "DO WHILE .T.\r\nX\r\n"; break;
    }
    WriteBytes(folder / ("P" + std::to_string(100 + k) + ".PRG"), text);
  }
  fs::create_hard_link(folder / "P100.PRG", folder / "LINK.PRG");
  // Names that one spelling on a host that folds case: their jobs take them in turn.
  WriteBytes(folder / "PAIR.PRG", "IF A\r\nX\r\nENDIF\r\n");
  WriteBytes(folder / "pair.prg", "IF B\r\nY\r\nENDIF\r\n");
}

// -j N gives what one job gives, byte for byte: the lines, the patch, the
// summary, the stops listed again under -k, and the status; and touches
// nothing. Each pair runs in one tree, so that both meet its entries in the
// same order.
TEST(EndToEndPaths, JobsGiveTheSameCheckAndPatchAsOneJob) {
  const struct {
    bool with_stop;
    std::vector<std::string> arguments;
  } cases[] = {
      {false, {"--check", "-r"}},
      {false, {"--diff", "-r"}},
      {false, {"--check", "--verbose", "src", "linked", "A.PRG"}},
      {true, {"--check", "-r"}},
      {true, {"--check", "-k", "-r"}},
      {true, {"--diff", "-r"}},
      {true, {"--diff", "-k", "--no-backup", "-r"}},
      {true, {"--check", "--verbose", "many"}},
      {true, {"--diff", "many", "src"}},
      {true, {"--check", "--unix", "--dialect", "xbase", "-r"}},
  };
  for (const auto& c : cases) {
    for (const char* jobs : {"-j2", "-j3", "-j16"}) {
      SCOPED_TRACE(::testing::PrintToString(c.arguments) + " " + jobs);
      TempDirectory dir;
      MakeTree(dir.path(), c.with_stop);
      MakeManyPrograms(dir.path() / "many");
      const auto before = TreeSnapshot(dir.path());
      const testing::ProgramRun one = RunQuorvaneWith(dir.path(), c.arguments);
      std::vector<std::string> with_jobs = c.arguments;
      with_jobs.insert(with_jobs.begin() + 1, jobs);
      const testing::ProgramRun several = RunQuorvaneWith(dir.path(), with_jobs);
      EXPECT_EQ(several.exit_status, one.exit_status);
      EXPECT_EQ(several.output, one.output);
      EXPECT_EQ(several.errors, one.errors);
      EXPECT_NE(one.output + one.errors, "") << "the case shows something to compare";
      EXPECT_EQ(TreeSnapshot(dir.path()), before) << "--check touches nothing";
    }
  }
}

// A run with -j N leaves what one job leaves, byte for byte, backups
// included, and says the same: where nothing stops, and under -k where
// programs stop. Each pair runs in two copies of one tree.
TEST(EndToEndPaths, JobsGiveTheSameRunAsOneJob) {
  const struct {
    bool with_stops;
    std::vector<std::string> arguments;
  } cases[] = {
      {false, {"-r"}},
      {false, {"--no-backup", "-r"}},
      {false, {"many", "src", "A.PRG"}},
      {true, {"-k", "-r"}},
      {true, {"-k", "--no-backup", "-r"}},
      {true, {"-k", "--unix", "--dialect", "xbase", "-r"}},
  };
  for (const auto& c : cases) {
    for (const char* jobs : {"-j2", "-j16"}) {
      SCOPED_TRACE(::testing::PrintToString(c.arguments) + " " + jobs);
      TempDirectory one_job;
      TempDirectory jobs_dir;
      for (const fs::path& root : {one_job.path(), jobs_dir.path()}) {
        MakeTree(root, c.with_stops);
        MakeManyPrograms(root / "many", c.with_stops);
      }
      const testing::ProgramRun one = RunQuorvaneWith(one_job.path(), c.arguments);
      std::vector<std::string> with_jobs = c.arguments;
      with_jobs.insert(with_jobs.begin(), jobs);
      const testing::ProgramRun several = RunQuorvaneWith(jobs_dir.path(), with_jobs);
      EXPECT_EQ(one.exit_status, c.with_stops ? 1 : 0) << one.errors;
      EXPECT_EQ(several.exit_status, one.exit_status);
      EXPECT_EQ(several.output, one.output);
      EXPECT_EQ(several.errors, one.errors);
      EXPECT_EQ(TreeSnapshot(jobs_dir.path()), TreeSnapshot(one_job.path())) << "no work file left either";
    }
  }
}

// Without -k a stop with several jobs starts no program more; those in work
// finish, and the stop line names those of them it rewrote. Which were in
// work depends on the moment, so the test holds every program to what it
// may be: before the stop, rewritten; the one that stopped, untouched;
// after it, untouched or rewritten whole with its backup, and named in the
// stop line exactly when rewritten.
TEST(EndToEndPaths, AStopWithSeveralJobsSaysWhichProgramsAfterItWereRewritten) {
  TempDirectory dir;
  TempDirectory reference;
  MakeManyPrograms(dir / "many");
  MakeManyPrograms(reference / "many");
  const auto before = TreeSnapshot(dir.path());
  ASSERT_EQ(RunQuorvaneWith(reference.path(), {"-k", "many"}).exit_status, 1);
  const auto rewritten = TreeSnapshot(reference.path());

  const testing::ProgramRun run = RunQuorvaneWith(dir.path(), {"-j16", "many"});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.output.substr(0, run.output.find('\n', 1)),
            "\nIllegal function call in module QUORVANE at address 0007:0003");
  const std::string first_line = run.errors.substr(0, run.errors.find('\n'));
  EXPECT_THAT(first_line, ::testing::StartsWith(
                              "quorvane: many/P102.PRG line 3: ENDCASE closes a block that is not open; many/P102.PRG "
                              "was left as it was (its copy is many/P102.BAK); the files before it were rewritten"));
  const auto after = TreeSnapshot(dir.path());
  const std::vector<std::string> order = {"LINK", "P100", "P101"};
  for (const std::string& program : order) {
    EXPECT_EQ(after.at("many/" + program + ".PRG"), rewritten.at("many/" + program + ".PRG")) << program;
  }
  EXPECT_EQ(after.at("many/P102.PRG"), before.at("many/P102.PRG"));
  for (int k = 3; k < 23; ++k) {
    const std::string name = "many/P" + std::to_string(100 + k) + ".PRG";
    SCOPED_TRACE(name);
    const std::string& now = after.at(name);
    const bool changed = now != before.at(name);
    const bool named = first_line.find(" " + name + ",") != std::string::npos ||
                       first_line.find(" " + name) + name.size() + 1 == first_line.size();
    if (changed) {
      EXPECT_EQ(now, rewritten.at(name)) << "rewritten whole";
      EXPECT_EQ(after.at("many/P" + std::to_string(100 + k) + ".BAK"), before.at(name));
    }
    EXPECT_EQ(named, changed) << first_line;
  }
  for (const auto& [name, bytes] : after) {
    EXPECT_EQ(name.find(".quorvane-"), std::string::npos) << "a work file left: " << name;
  }
}

// --no-backup: no NAME.BAK made or replaced, the same new text as a run
// with backups, and each program keeps its permissions; a program with
// another name gets a new file, the other name keeps the old text.
TEST(EndToEndPaths, NoBackupGivesTheSameTextsAndMakesNoBackup) {
  TempDirectory with;
  TempDirectory without;
  MakeTree(with.path(), false);
  MakeTree(without.path(), false);
  WriteBytes(without / "OLD.BAK", "an earlier backup\r\n");
  fs::permissions(without / "src" / "C.PRG", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  fs::create_hard_link(without / "A.PRG", without / "keep.txt");
  const std::string original_a = ReadBytes(without / "A.PRG");
  ASSERT_EQ(RunQuorvaneWith(with.path(), {"-r"}).exit_status, 0);
  const testing::ProgramRun run = RunQuorvaneWith(without.path(), {"--no-backup", "-r"});
  EXPECT_EQ(run.exit_status, 0) << run.output << run.errors;
  auto tree = TreeSnapshot(without.path());
  EXPECT_EQ(tree.at("OLD.BAK"), "an earlier backup\r\n") << "an earlier backup is left alone";
  EXPECT_EQ(tree.at("keep.txt"), original_a) << "the other name keeps the old text";
  tree.erase("OLD.BAK");
  tree.erase("keep.txt");
  EXPECT_EQ(tree, WithoutBackups(TreeSnapshot(with.path())));
  EXPECT_EQ(fs::status(without / "src" / "C.PRG").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  for (const auto& entry : fs::recursive_directory_iterator(without.path())) {
    EXPECT_EQ(entry.path().filename().string().find(".quorvane-"), std::string::npos) << entry.path();
  }
}

// quorvane_backup = false in a folder's .editorconfig: its programs get no
// backup, the others do.
TEST(EndToEndPaths, AFoldersEditorConfigCanTurnBackupsOff) {
  TempDirectory dir;
  MakeTree(dir.path(), false);
  // The tree's top is EditorConfig's root, so no file above the scratch folder counts.
  WriteBytes(dir / ".editorconfig", "root = true\n");
  WriteBytes(dir / "src" / ".editorconfig", "[*.PRG]\nquorvane_backup = false\n");
  const testing::ProgramRun run = RunQuorvaneWith(dir.path(), {"-r"});
  EXPECT_EQ(run.exit_status, 0) << run.output << run.errors;
  EXPECT_TRUE(fs::exists(dir / "A.BAK"));
  for (const char* below : {"src/C.BAK", "src/deep/D.BAK", "src/deep/E.BAK"}) {
    EXPECT_FALSE(fs::exists(dir / below)) << below << ": a glob without '/' is for the folders below too";
  }
  EXPECT_EQ(ReadBytes(dir / "src" / "C.PRG"), "CASE X\r\n   Y\r\n");
}

// Each directory has its own lock: a run at work in one of them stops this
// run there, after the directories before it.
TEST(EndToEndPaths, ARunAtWorkInOneDirectoryStopsTheTreeThere) {
  TempDirectory dir;
  MakeTree(dir.path(), false);
  const int held = open((dir / "src").c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
  const testing::ProgramRun run = RunQuorvaneWith(dir.path(), {"-r"});
  close(held);
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.errors,
            "quorvane: another Quorvane run is at work in src; no file there was touched; the files before it "
            "were rewritten\n");
  EXPECT_EQ(ReadBytes(dir / "A.PRG"), "IF A\r\n   X\r\nENDIF\r\n");
  EXPECT_FALSE(fs::exists(dir / "src" / "C.BAK"));
}

// A directory named twice, once through a symbolic link to it, is done once:
// its programs keep their originals in their backups.
TEST(EndToEndPaths, ADirectoryReachedByTwoPathsIsDoneOnce) {
  TempDirectory dir;
  MakeTree(dir.path(), false);
  const std::string original = ReadBytes(dir / "src" / "C.PRG");
  const testing::ProgramRun check = RunQuorvaneWith(dir.path(), {"--check", "src", "linked", "linked/C.PRG"});
  EXPECT_EQ(check.output,
            "src/C.PRG: would be re-indented\n"
            "src/U.PRG: would be re-indented (it has Unix line ends and was read as one line; run with --unix)\n");
  EXPECT_EQ(check.errors, "2 files would be re-indented, 0 would stop, 1 already right\n");
  const testing::ProgramRun diff = RunQuorvaneWith(dir.path(), {"--diff", "src", "linked"});
  EXPECT_EQ(diff.output.find("linked/"), std::string::npos) << "one patch per file";

  const testing::ProgramRun run = RunQuorvaneWith(dir.path(), {"src", "./src", "linked", "src/C.PRG"});
  EXPECT_EQ(run.exit_status, 0) << run.output << run.errors;
  EXPECT_EQ(ReadBytes(dir / "src" / "C.BAK"), original);
  EXPECT_EQ(ReadBytes(dir / "src" / "C.PRG"), "CASE X\r\n   Y\r\n");
}

// The same program or folder named twice is taken once, by a run and by
// --check; names that differ only in case are two files here, as the host
// keeps them.
TEST(EndToEndPaths, APathNamedTwiceIsTakenOnceAndCaseMakesTwoNames) {
  const std::string original = "IF A\r\nX\r\nENDIF\r\n";
  const std::string rewritten = "IF A\r\n   X\r\nENDIF\r\n";
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string output;
    std::string errors;
  };
  const Case cases[] = {
      {{"A.PRG", "A.PRG"}, 0, "", ""},
      {{"A.PRG", "./A.PRG"}, 0, "", ""},
      {{"--check", "A.PRG", "A.PRG"}, 1, "A.PRG: would be re-indented\n",
       "1 file would be re-indented, 0 would stop, 0 already right\n"},
      {{"--check", "A.PRG", "a.prg"}, 1, "A.PRG: would be re-indented\na.prg: would be re-indented\n",
       "2 files would be re-indented, 0 would stop, 0 already right\n"},
      {{"empty", "empty"}, 0, "", "quorvane: no *.prg files in empty\n"},
      {{"--check", "empty", "./empty/"}, 0, "", "quorvane: no *.prg files in empty\n"},
  };
  for (const Case& c : cases) {
    std::string trace;
    for (const std::string& argument : c.arguments) trace += argument + " ";
    SCOPED_TRACE(trace);
    TempDirectory dir;
    WriteBytes(dir / "A.PRG", original);
    WriteBytes(dir / "a.prg", original);
    fs::create_directory(dir / "empty");
    const testing::ProgramRun run = RunQuorvaneWith(dir.path(), c.arguments);
    EXPECT_EQ(run.exit_status, c.status);
    EXPECT_EQ(run.output, c.output);
    EXPECT_EQ(run.errors, c.errors);
    if (c.arguments.front() == "A.PRG") {
      EXPECT_EQ(ReadBytes(dir / "A.PRG"), rewritten);
      EXPECT_EQ(ReadBytes(dir / "A.BAK"), original) << "its backup holds the original, not the first rewrite";
      EXPECT_EQ(ReadBytes(dir / "a.prg"), original) << "not named";
    }
  }
}

// A run given only directories without programs says so once the screens
// are done, and finishes.
TEST(EndToEndPaths, ARunOverFoldersWithoutProgramsSaysSo) {
  TempDirectory dir;
  MakeTree(dir.path(), false);
  const testing::ProgramRun run = RunQuorvaneWith(dir.path(), {"empty", "-r"});
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.errors, "quorvane: no *.prg files in empty or below\n");
  const testing::ProgramRun flat = RunQuorvaneWith(dir.path(), {"empty"});
  EXPECT_EQ(flat.errors, "quorvane: no *.prg files in empty\n");
}

// --diff over a tree is one patch that git apply takes, leaving exactly the
// bytes a run leaves in every directory.
TEST(EndToEndPaths, DiffOfATreeIsAPatchThatGivesTheBytesOfARun) {
  if (std::system("git --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "needs git";
  TempDirectory original;
  TempDirectory patched;
  TempDirectory run_over;
  for (const TempDirectory* dir : {&original, &patched, &run_over}) MakeTree(dir->path(), false);
  const testing::ProgramRun diff = RunQuorvaneWith(original.path(), {"--diff", "-r"});
  EXPECT_EQ(diff.exit_status, 1);
  EXPECT_THAT(diff.output, HasSubstr("--- a/src/deep/E.PRG\n+++ b/src/deep/E.PRG\n"));
  WriteBytes(original / "changes.diff", diff.output);
  const std::string apply = "cd '" + patched.path().string() + "' && git apply -p1 --whitespace=nowarn '" +
                            (original / "changes.diff").string() + "'";
  ASSERT_EQ(std::system(apply.c_str()), 0) << diff.output;
  ASSERT_EQ(RunQuorvaneWith(run_over.path(), {"-r"}).exit_status, 0);
  std::map<std::string, std::string> expected = TreeSnapshot(run_over.path());
  std::erase_if(expected, [](const auto& entry) { return entry.first.ends_with(".BAK"); });
  EXPECT_EQ(TreeSnapshot(patched.path()), expected);
}

// No length of a path limits a tree walk: a run, --check and --diff each
// reach the program of a directory whose path passes PATH_MAX, by -r and
// by its name, and a run leaves only the program and its backup there.
TEST(EndToEndPaths, AProgramPastTheLongestPathIsReachedByEveryMode) {
  TempDirectory dir;
  DeepChain chain(dir.path(), 24);
  ASSERT_GT(chain.path().size(), static_cast<std::size_t>(PATH_MAX));
  const std::string original = "IF A\r\nX\r\nENDIF\r\n";
  chain.Write("DEEP.PRG", original);
  const std::string deep = chain.path() + "DEEP.PRG";

  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--check", "-r"}, std::vector<std::string>{"--check", deep}}) {
    SCOPED_TRACE(arguments.back().substr(0, 20));
    const testing::ProgramRun check = RunQuorvaneWith(dir.path(), arguments);
    EXPECT_EQ(check.exit_status, 1);
    EXPECT_EQ(check.output, deep + ": would be re-indented\n");
    EXPECT_EQ(check.errors, "1 file would be re-indented, 0 would stop, 0 already right\n");
  }
  const testing::ProgramRun diff = RunQuorvaneWith(dir.path(), {"--diff", "-r"});
  EXPECT_EQ(diff.exit_status, 1);
  EXPECT_THAT(diff.output, HasSubstr("+++ b/" + deep + "\n"));
  EXPECT_THAT(diff.output, HasSubstr("+   X"));

  const testing::ProgramRun run = RunQuorvaneWith(dir.path(), {"-r"});
  EXPECT_EQ(run.exit_status, 0) << run.errors;
  EXPECT_EQ(chain.Read("DEEP.PRG"), "IF A\r\n   X\r\nENDIF\r\n");
  EXPECT_EQ(chain.Read("DEEP.BAK"), original);
  EXPECT_THAT(chain.Names(), UnorderedElementsAre("DEEP.PRG", "DEEP.BAK")) << "no work file is left";
  EXPECT_EQ(RunQuorvaneWith(dir.path(), {"--check", "-r"}).exit_status, 0);
}

}  // namespace
}  // namespace quorvane
