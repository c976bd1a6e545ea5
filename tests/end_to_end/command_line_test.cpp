// The built program with arguments, as a user or an editor or CI calls it.
// Without arguments it is the plain run of the other end-to-end tests.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <iterator>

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
using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Reads each entry of one directory into a map from file name to bytes, so two snapshots are equal
// only if no name was added, removed or renamed and no byte changed. The map sorts its keys, so
// the order in which the directory is listed doesn't matter. It does not descend, and it reads
// every entry as a file, so the tests give it flat directories.
std::map<std::string, std::string> Snapshot(const fs::path& directory) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(directory)) files[entry.path().filename()] = ReadBytes(entry.path());
  return files;
}

TEST(EndToEndCommandLine, HelpVersionAndAnythingElseTouchNothing) {
  const struct {
    std::vector<std::string> arguments;
    int status;
    // Only a prefix is compared, and an empty one matches any output; the rows with status 2 are
    // judged by errors_has instead.
    std::string output_starts;
    // Empty means that standard error must be empty, not that it goes unchecked; otherwise this
    // text must occur in a message of exactly one line.
    std::string errors_has;
  } cases[] = {
      {{"--help"}, 0, "Usage: quorvane [OPTION]... [PATH]...\n", ""},
      {{"-h"}, 0, "Usage: quorvane", ""},
      {{"--unix", "--he"}, 0, "Usage: quorvane", ""},
      {{"--version"}, 0, "Quorvane 1.02\n", ""},
      {{"report.prg"}, 2, "", "quorvane: report.prg: no such file or directory"},
      {{"REPORT.PRG", "notes.txt"}, 2, "", "quorvane: notes.txt: not a *.prg program"},
      {{"--frobnicate"}, 2, "", "quorvane: unrecognized option '--frobnicate'; see 'quorvane --help'"},
      {{"-x"}, 2, "", "invalid option -- 'x'"},
      {{"--d"}, 2, "",
       "quorvane: option '--d' is ambiguous; possibilities: '--dialect' '--diff'; see 'quorvane --help'"},
      {{"--ver"}, 2, "", "quorvane: option '--ver' is ambiguous; possibilities: '--version' '--verbose'"},
      {{"--check=yes"}, 2, "", "option '--check' doesn't allow an argument"},
      {{"--check", "-"}, 2, "", "cannot be used together"},
      {{"--lsp", "-"}, 2, "", "- and --lsp cannot be used together"},
      {{"--lsp", "src"}, 2, "", "--lsp reads standard input and takes no path ('src')"},
      {{"--", "--help"}, 2, "", "quorvane: --help: no such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    TempDirectory dir;
    // Indented wrongly on purpose: a run that went ahead in spite of its arguments would rewrite
    // this program, and the snapshots would differ.
    WriteBytes(dir / "REPORT.PRG", "  if a\r\nx\r\nendif\r\n");
    WriteBytes(dir / "notes.txt", "not a program\n");
    const auto before = Snapshot(dir.path());
    const testing::ProgramRun run = RunQuorvaneWith(dir.path(), c.arguments);
    EXPECT_EQ(run.exit_status, c.status);
    EXPECT_THAT(run.output, StartsWith(c.output_starts));
    if (c.errors_has.empty()) {
      EXPECT_EQ(run.errors, "");
    } else {
      EXPECT_THAT(run.errors, HasSubstr(c.errors_has));
      // Counts line feeds, so the message must also end with one: text without a final line end
      // would count 0 and fail.
      EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << "one line";
    }
    EXPECT_EQ(Snapshot(dir.path()), before) << "nothing touched";
  }
}

// GNU's form: the name and version as the title shows them, then the
// copyright and the licence; the help's last paragraph says where bugs go.
TEST(EndToEndCommandLine, VersionNamesTheLicenceAndHelpEndsWithWhereToReportBugs) {
  TempDirectory dir;
  const testing::ProgramRun version = RunQuorvaneWith(dir.path(), {"--version"});
  EXPECT_EQ(version.exit_status, 0);
  // Compared whole, so a new version number has to be changed here as well as in the --version row
  // of the test above.
  EXPECT_EQ(version.output,
            "Quorvane 1.02\n"
            "Copyright (C) 2026 the Quorvane authors\n"
            "License MIT: <https://opensource.org/licenses/MIT>.\n"
            "This is free software: you are free to change and redistribute it.\n"
            "There is NO WARRANTY, to the extent permitted by law.\n");
  EXPECT_EQ(version.errors, "");

  const testing::ProgramRun help = RunQuorvaneWith(dir.path(), {"--help"});
  EXPECT_EQ(help.exit_status, 0);
  const std::size_t last_paragraph = help.output.rfind("\n\n");
  // Must stop the test here: npos + 2 wraps round to 1, and the check below would then look at
  // nearly the whole help text instead of its last paragraph.
  ASSERT_NE(last_paragraph, std::string::npos) << help.output;
  // The 2 skips both line feeds of the blank line, so the text begins at the paragraph's first
  // letter.
  EXPECT_THAT(help.output.substr(last_paragraph + 2),
              AllOf(StartsWith("Report bugs"), HasSubstr("\"Reporting bugs\""), HasSubstr("README.md")));
}

// The five programs are checked in name order and share the state that a run would carry from one
// to the next, so their names matter: C.PRG is right only because B.PRG comes before it. The
// findings go to standard output, the totals to standard error.
TEST(EndToEndCommandLine, CheckSaysWhatARunWouldDoAndTouchesNothing) {
  TempDirectory dir;
  WriteBytes(dir / "A.PRG", "IF A\r\nX\r\nENDIF\r\n");                 // would change
  WriteBytes(dir / "B.PRG", "DO CASE\r\n");                             // done; leaves the flag set
  WriteBytes(dir / "C.PRG", "CASE X\r\n   Y\r\n");                      // done, thanks to B's flag
  // The stop is on the second line, hence "D.PRG:2" below. The check still goes on to E.PRG, where
  // a run would have ended.
  WriteBytes(dir / "D.PRG", "X\r\nenddo\r\n");                          // would stop
  WriteBytes(dir / "E.PRG", "if a\nx\nendif\n");                        // LF only
  const auto before = Snapshot(dir.path());

  const testing::ProgramRun dos = RunQuorvaneWith(dir.path(), {"--check"});
  EXPECT_EQ(dos.exit_status, 1);
  EXPECT_EQ(dos.output,
            "A.PRG: would be re-indented\n"
            "D.PRG:2: enddo closes a block that is not open\n"
            "E.PRG: would be re-indented (it has Unix line ends and was read as one line; run with --unix)\n");
  // A and E would change, D would stop, B and C are right: 2 + 1 + 2 accounts for all five
  // programs.
  EXPECT_EQ(dos.errors, "2 files would be re-indented, 1 would stop, 2 already right\n");
  const testing::ProgramRun verbose = RunQuorvaneWith(dir.path(), {"--check", "--verbose"});
  EXPECT_THAT(verbose.output, HasSubstr("A.PRG: would be re-indented\nB.PRG: already re-indented\n"
                                        "C.PRG: already re-indented\nD.PRG:2: "));
  // With --unix E.PRG is read as three lines and still needs its x indented. The expected text has
  // its line end straight after "re-indented", so it matches only if the hint about --unix is
  // gone.
  const testing::ProgramRun unix_ends = RunQuorvaneWith(dir.path(), {"--check", "--unix"});
  EXPECT_EQ(unix_ends.exit_status, 1);
  EXPECT_THAT(unix_ends.output, HasSubstr("E.PRG: would be re-indented\n"));
  EXPECT_EQ(Snapshot(dir.path()), before) << "no backup, no rewrite";

  // Both programs are already right, one with CR LF and one with LF, so a check that knows both
  // line ends has nothing to report and gives status 0.
  TempDirectory done;
  WriteBytes(done / "A.PRG", "IF A\r\n   X\r\nENDIF\r\n");
  WriteBytes(done / "U.PRG", "if a\n   x\nendif\n");
  const testing::ProgramRun clean = RunQuorvaneWith(done.path(), {"--unix", "--check"});
  EXPECT_EQ(clean.exit_status, 0) << clean.output;
  EXPECT_EQ(clean.output, "") << "nothing to say of files already right";
  EXPECT_EQ(clean.errors, "0 files would be re-indented, 0 would stop, 2 already right\n");
  // A directory without programs is no failure: the status is 0, and the message takes the place
  // of the totals.
  TempDirectory empty;
  const testing::ProgramRun none = RunQuorvaneWith(empty.path(), {"--check"});
  EXPECT_EQ(none.exit_status, 0);
  EXPECT_EQ(none.errors, "quorvane: no *.prg files in this directory\n");
  // The same directory that was right with --unix: without it U.PRG counts as a single line, which
  // a run would write back with CR LF at its end, so the status turns to 1.
  EXPECT_EQ(RunQuorvaneWith(done.path(), {"--check"}).exit_status, 1) << "LF-only is one line without --unix";
}

TEST(EndToEndCommandLine, TheFilterReindentsStandardInputToStandardOutput) {
  const struct {
    const char* what;
    std::vector<std::string> arguments;
    std::string input;
    int status;
    std::string output;
    std::string errors;
  } cases[] = {
      {"CR LF", {"-"}, "  if a\r\n@1,1 say b\r\nendif\r\n", 0, "if a\r\n   @ 1,1 say b\r\nendif\r\n", ""},
      {"LF with --unix", {"--unix", "-"}, "if a\nx\nendif\n", 0, "if a\n   x\nendif\n", ""},
      {"LF without --unix: one line, as a run reads it", {"-"}, "if a\nx\n", 0, "if a\nx\r\n",
       "quorvane: standard input has Unix line ends and was read as one line; run with --unix\n"},
      {"the first line end decides", {"--unix", "-"}, "if a\r\nx\nendif\r\n", 0, "if a\r\n   x\r\nendif\r\n", ""},
      {"a stop writes nothing", {"-"}, "IF A\r\nENDIF\r\nENDDO\r\n", 1, "",
       "Illegal function call in module QUORVANE at address 0007:0003\n"
       "quorvane: standard input line 3: ENDDO closes a block that is not open; nothing was written\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDirectory dir;
    // A program that a plain run would change to "x" and back up. It shows that "-" takes standard
    // input instead of the directory's programs, not as well as them.
    WriteBytes(dir / "OTHER.PRG", "  x\r\n");
    const testing::ProgramRun run = RunQuorvaneWith(dir.path(), c.arguments, c.input);
    EXPECT_EQ(run.exit_status, c.status);
    EXPECT_EQ(run.output, c.output);
    EXPECT_EQ(run.errors, c.errors);
    EXPECT_EQ(ReadBytes(dir / "OTHER.PRG"), "  x\r\n") << "no file is touched";
    EXPECT_FALSE(fs::exists(dir / "OTHER.BAK"));
  }
}

TEST(EndToEndCommandLine, AUnixRunKeepsEachFilesOwnLineEnds) {
  TempDirectory dir;
  WriteBytes(dir / "LF.PRG", "if a\nx\nendif\n");
  WriteBytes(dir / "CRLF.PRG", "if a\r\nx\r\nendif\r\n");
  WriteBytes(dir / "MIXED.PRG", "if a\nx\r\nendif\ry\n");  // the first line end decides
  WriteBytes(dir / "LONECR.PRG", "if a\rx\rendif\r");
  const testing::ProgramRun run = RunQuorvaneWith(dir.path(), {"--unix"});
  EXPECT_EQ(run.exit_status, 0) << run.output << run.errors;
  EXPECT_EQ(ReadBytes(dir / "LF.PRG"), "if a\n   x\nendif\n");
  EXPECT_EQ(ReadBytes(dir / "CRLF.PRG"), "if a\r\n   x\r\nendif\r\n");
  // LF comes first, so the CR LF after x and the lone CR after endif both turn into LF. The lone
  // CR still ends a line, which leaves y on a line of its own, outside the block.
  EXPECT_EQ(ReadBytes(dir / "MIXED.PRG"), "if a\n   x\nendif\ny\n");
  // Lone CRs are the exception to keeping a file's own line ends: they separate the lines when
  // read but are written as CR LF.
  EXPECT_EQ(ReadBytes(dir / "LONECR.PRG"), "if a\r\n   x\r\nendif\r\n");
  // The backup holds the bytes from before the run, without the new blanks.
  EXPECT_EQ(ReadBytes(dir / "LF.BAK"), "if a\nx\nendif\n");
}

// --diff is a patch that `git apply` takes and that leaves exactly the bytes
// of a run: lines paired one to one, a whole-file hunk where a re-indent
// changes the count of LF lines (lone CR ends, text after a Ctrl-Z), and
// "\ No newline at end of file" where a side ends without one.
TEST(EndToEndCommandLine, DiffIsAPatchThatGivesTheBytesOfARun) {
  if (std::system("git --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "needs git";
  const std::vector<std::pair<std::string, std::string>> programs = {
      {"A.PRG", "x\r\ny\r\nz\r\nw\r\nv\r\nIF A\r\nX\r\nENDIF\r\nu\r\nt\r\ns\r\nr\r\nq\r\np\r\nIF B\r\nY\r\nENDIF\r\n"},
      {"B.PRG", "IF A\r\n   X\r\nENDIF\r\n"},  // already right: no diff
      {"C.PRG", "IF A\rX\rENDIF\r\x1A" "after the end"},
      {"D.PRG", "  @1,1 SAY x"},  // no line end at all
      {"E.PRG", "if a\nx\nendif\n"},
  };
  // Three equal copies: the diff is made from the first, git applies it to the second, and a plain
  // run rewrites the third. The last two must end up the same.
  TempDirectory original;
  TempDirectory patched;
  TempDirectory run_over;
  for (const auto& [name, bytes] : programs) {
    for (const TempDirectory* dir : {&original, &patched, &run_over}) WriteBytes(*dir / name, bytes);
  }
  const testing::ProgramRun diff = RunQuorvaneWith(original.path(), {"--diff"});
  EXPECT_EQ(diff.exit_status, 1);
  // --verbose names the files already right on a check's own lines, never in a patch.
  const testing::ProgramRun verbose = RunQuorvaneWith(original.path(), {"--diff", "--verbose"});
  EXPECT_EQ(verbose.output, diff.output) << "the patch alone on standard output";
  EXPECT_EQ(verbose.exit_status, 1);
  EXPECT_EQ(diff.output.find("B.PRG"), std::string::npos) << "nothing for a file already right";
  EXPECT_THAT(diff.output, HasSubstr("--- a/A.PRG\n+++ b/A.PRG\n@@ -4,7 +4,7 @@\n w\r\n"));
  EXPECT_THAT(diff.output, HasSubstr("@@ -13,5 +13,5 @@\n")) << "a second hunk, six lines on";
  EXPECT_THAT(diff.output, HasSubstr("\\ No newline at end of file\n"));
  EXPECT_EQ(diff.errors, "4 files would be re-indented, 0 would stop, 1 already right\n");
  // Saved only after both --diff runs, so they saw nothing but the programs.
  WriteBytes(original / "changes.diff", diff.output);
  // -p1 drops the "a/" and "b/" before the names. A CR before the LF counts as trailing blank
  // space to git, and nowarn keeps it from complaining about every such line.
  const std::string apply = "cd '" + patched.path().string() + "' && git apply -p1 --whitespace=nowarn '" +
                            (original / "changes.diff").string() + "'";
  ASSERT_EQ(std::system(apply.c_str()), 0) << diff.output;
  // No --unix here, as there was none for the diff; otherwise E.PRG would be split into lines on
  // one side only.
  ASSERT_EQ(RunQuorvaneIn(run_over.path()).exit_status, 0);
  for (const auto& [name, bytes] : programs) {
    SCOPED_TRACE(name);
    EXPECT_EQ(ReadBytes(patched / name), ReadBytes(run_over / name));
  }
}

// Every name a run takes is one that `git apply` and `patch -p1` find in the
// patch of --diff, whatever its bytes: each applied alone leaves exactly the
// program a run leaves, and nothing beside it.
TEST(EndToEndCommandLine, DiffNamesEveryProgramSoGitApplyAndPatchFindIt) {
  if (std::system("git --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "needs git";
  if (std::system("patch --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "needs patch";
  const struct {
    const char* what;
    std::string directory;  // under the one the run starts in; empty for none
    std::string name;
    // Rows that leave this out search the directory recursively, which also finds a program in a
    // subdirectory; the last two rows name a path instead.
    std::vector<std::string> paths = {"-r"};  // what --diff and the run are given
  } cases[] = {
      {"a plain name", "", "A.PRG"},
      {"control bytes", "", std::string("\x01\x1b[2J\x7f", 6) + ".PRG"},
      {"a line feed and a carriage return", "", "N\nL\r.PRG"},
      {"a tab", "", "T\tB.PRG"},
      {"a blank", "", "MY PROG.PRG"},
      {"two blanks together", "", "MY  PROG.PRG"},
      {"a blank at the start", "", " A.PRG"},
      {"a directory that ends in a blank", "OLD ", "A.PRG"},
      {"a double quote", "", "SAY \"HI\".PRG"},
      {"a backslash", "", "C:\\A.PRG"},
      {"bytes that are not UTF-8", "", "PR\x9a" "FUNG.PRG"},
      {"UTF-8", "", "\xc3\x9c" "BERSICHT.PRG"},
      {"a leading dash", "", "-A.PRG"},
      {"a directory with a blank", "OLD CODE", "A.PRG"},
      {"a directory that is not UTF-8", "ALT\x84", "B B.PRG"},
      {"a path given from .", "", "-A.PRG", {"./-A.PRG"}},
      {"a directory given with empty and . steps", "SUB", "A.PRG", {".//SUB/./"}},
  };
  const std::string program = "IF A\r\nX\r\nENDIF\r\n";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDirectory original;
    TempDirectory by_git;
    TempDirectory by_patch;
    TempDirectory run_over;
    const fs::path relative = c.directory.empty() ? fs::path(c.name) : fs::path(c.directory) / c.name;
    for (const TempDirectory* dir : {&original, &by_git, &by_patch, &run_over}) {
      if (!c.directory.empty()) fs::create_directory(*dir / c.directory);
      WriteBytes(dir->path() / relative, program);
    }
    std::vector<std::string> arguments = {"--diff"};
    // The same paths go to the run over the fourth copy further down, so the diff and the run
    // choose the same program.
    arguments.insert(arguments.end(), c.paths.begin(), c.paths.end());
    const testing::ProgramRun diff = RunQuorvaneWith(original.path(), arguments);
    ASSERT_EQ(diff.exit_status, 1) << diff.errors;
    EXPECT_EQ(diff.errors, "1 file would be re-indented, 0 would stop, 0 already right\n");
    // Beside the temporary directory and named after it, so for a directory "abc" it is
    // "abc.diff". The directory's own clean-up doesn't reach it there, hence the removal below.
    const fs::path patch_file = original.path().parent_path() / (original.path().filename().string() + ".diff");
    WriteBytes(patch_file, diff.output);
    const std::string git = "cd '" + by_git.path().string() + "' && git apply -p1 --whitespace=nowarn '" +
                            patch_file.string() + "' 2>&1";
    // --batch and the empty standard input keep patch from waiting for an answer when it can't
    // find the file to change.
    const std::string patch = "cd '" + by_patch.path().string() + "' && patch -p1 --batch --silent -i '" +
                              patch_file.string() + "' < /dev/null 2>&1";
    // EXPECT rather than ASSERT, so that a failure still lets the other tool be checked and the
    // patch file be removed.
    EXPECT_EQ(std::system(git.c_str()), 0) << diff.output;
    EXPECT_EQ(std::system(patch.c_str()), 0) << diff.output;
    fs::remove(patch_file);
    ASSERT_EQ(RunQuorvaneWith(run_over.path(), c.paths).exit_status, 0);
    const std::string expected = ReadBytes(run_over.path() / relative);
    // Without this fixed text, a run that passed over the name would leave the program as it was,
    // and a patch that did nothing would seem to agree with it.
    ASSERT_EQ(expected, "IF A\r\n   X\r\nENDIF\r\n");
    for (const TempDirectory* patched : {&by_git, &by_patch}) {
      EXPECT_EQ(ReadBytes(patched->path() / relative), expected) << diff.output;
      const fs::path folder = c.directory.empty() ? patched->path() : *patched / c.directory;
      // Counts the entries of the folder that holds the program; the program itself is the one
      // allowed.
      EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1)
          << "no other file (a .orig, a .rej, a new name)";
    }
  }
}

}  // namespace
}  // namespace quorvane
