// The built program under .editorconfig files: the same settings for a
// program in a run, -r, --check, --diff and the filter; a value it cannot
// use refused before anything is touched; --print-style.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "support/run_program.h"
#include "support/temp_directory.h"

namespace quorvane {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::RunOptions;
using testing::RunQuorvaneIn;
using testing::RunQuorvaneWith;
using testing::TempDirectory;
using testing::WriteBytes;
using ::testing::HasSubstr;

// The sample and its expected result share a file name and differ only in directory. Both paths
// hang on QUORVANE_SAMPLES_DIR, which the build has to define.
const fs::path kSample = fs::path(QUORVANE_SAMPLES_DIR) / "xbase" / "STOCK.PRG";
const fs::path kExpected = fs::path(QUORVANE_SAMPLES_DIR) / "xbase" / "expected" / "STOCK.PRG";

// A tree whose clipper/ programs are xBase by their .editorconfig, beside a
// dbase/ one that the dbase rules stop on.
struct ClipperTree {
  // Declared as a member so that the directory exists before the constructor body writes into it,
  // and lasts as long as the tree.
  TempDirectory dir;
  ClipperTree() {
    // root = true ends the search here, so an .editorconfig above the temporary directory cannot
    // change the result. The section names both spellings of the extension and covers programs
    // directly in clipper/.
    WriteBytes(dir / ".editorconfig", "root = true\n\n[clipper/*.{prg,PRG}]\nquorvane_dialect = xbase\n");
    fs::create_directories(dir / "clipper");
    WriteBytes(dir / "clipper" / "STOCK.PRG", ReadBytes(kSample));
  }
};

// Within the first block, --check, --diff and the filter come before the run, since they need
// STOCK.PRG as it was; the run then rewrites it. The other blocks build a fresh tree for the same
// reason.
TEST(EndToEndStyleSettings, EveryFrontEndTakesTheDialectOfAProgramsEditorConfig) {
  const std::string expected = ReadBytes(kExpected);
  {
    ClipperTree tree;
    // Status 1 here means that there is something to re-indent. The output line tells this apart
    // from a stop, which also gives 1.
    const testing::ProgramRun check = RunQuorvaneWith(tree.dir.path(), {"--check", "-r"});
    EXPECT_EQ(check.exit_status, 1) << check.errors;
    EXPECT_EQ(check.output, "clipper/STOCK.PRG: would be re-indented\n") << "not a stop: read as xBase";

    const testing::ProgramRun diff = RunQuorvaneWith(tree.dir.path(), {"--diff", "clipper"});
    EXPECT_EQ(diff.exit_status, 1) << diff.errors;
    EXPECT_THAT(diff.output, HasSubstr("+++ b/clipper/STOCK.PRG"));

    RunOptions filter;
    // No clipper/NEW.PRG exists in the tree: the name only selects the .editorconfig section, and
    // the text comes from the input.
    filter.arguments = {"--stdin-filename", "clipper/NEW.PRG", "-"};
    filter.input = ReadBytes(kSample);
    filter.output = RunOptions::Output::kPipe;
    const testing::ProgramRun filtered = RunQuorvaneIn(tree.dir.path(), filter);
    EXPECT_EQ(filtered.exit_status, 0) << filtered.errors;
    // Compared as a bool, so a mismatch fails without printing two whole programs.
    EXPECT_TRUE(filtered.output == expected) << "the filter gives the run's bytes";

    // Only the arguments change; the input stays the same sample. With no name there is no section
    // to match, so the dialect falls back to dbase.
    filter.arguments = {"-"};
    EXPECT_EQ(RunQuorvaneIn(tree.dir.path(), filter).exit_status, 1) << "without the name, the dbase rules stop";

    const testing::ProgramRun run = RunQuorvaneWith(tree.dir.path(), {"-r"});
    EXPECT_EQ(run.exit_status, 0) << run.output << run.errors;
    EXPECT_TRUE(ReadBytes(tree.dir / "clipper" / "STOCK.PRG") == expected);
  }
  {
    // A program named directly on the command line takes its section just as one found by -r does.
    ClipperTree tree;
    const testing::ProgramRun run = RunQuorvaneWith(tree.dir.path(), {"clipper/STOCK.PRG"});
    EXPECT_EQ(run.exit_status, 0) << run.output << run.errors;
    EXPECT_TRUE(ReadBytes(tree.dir / "clipper" / "STOCK.PRG") == expected);
  }
  {
    // The command line goes first.
    ClipperTree tree;
    // The file says xbase and the option says dbase. The sample stops only under the dbase rules,
    // so "1 would stop" shows that the option won.
    const testing::ProgramRun check = RunQuorvaneWith(tree.dir.path(), {"--check", "--dialect=dbase", "clipper"});
    EXPECT_THAT(check.output, HasSubstr("clipper/STOCK.PRG:"));
    EXPECT_THAT(check.errors, HasSubstr("1 would stop"));
  }
}

// The layout keys of an .editorconfig give one layout to the filter, a
// run, and --check after it, which finds nothing more to do.
TEST(EndToEndStyleSettings, TheSameLayoutThroughTheFilterARunAndACheck) {
  const std::string program = "DO CASE\r\nCASE x\r\nIF y\r\n? 1\r\nENDIF\r\nENDCASE\r\n";
  // Traced with indent_size = 2 and no case indent: CASE stays in column 1 under DO CASE, IF goes
  // in by 2 and the ? line by 4. The defaults would indent CASE by 3, so the expected text depends
  // on both keys.
  const std::string expected = "DO CASE\r\nCASE x\r\n  IF y\r\n    ? 1\r\n  ENDIF\r\nENDCASE\r\n";
  TempDirectory dir;
  WriteBytes(dir / ".editorconfig", "root = true\n[*.PRG]\nindent_size = 2\nquorvane_case_indent = false\n");
  WriteBytes(dir / "A.PRG", program);

  // The filter and --diff go before the run, while A.PRG still holds the unindented program; after
  // it, --diff would have no added line to show.
  RunOptions filter;
  filter.arguments = {"--stdin-filename", "A.PRG", "-"};
  filter.input = program;
  filter.output = RunOptions::Output::kPipe;
  const testing::ProgramRun filtered = RunQuorvaneIn(dir.path(), filter);
  EXPECT_EQ(filtered.exit_status, 0) << filtered.errors;
  EXPECT_EQ(filtered.output, expected);

  const testing::ProgramRun diff = RunQuorvaneWith(dir.path(), {"--diff"});
  EXPECT_THAT(diff.output, HasSubstr("+    ? 1\r\n"));

  const testing::ProgramRun run = RunQuorvaneWith(dir.path(), {});
  EXPECT_EQ(run.exit_status, 0) << run.output << run.errors;
  EXPECT_EQ(ReadBytes(dir / "A.PRG"), expected);
  // The run has already written the layout, so --check counts the one file as right and ends with
  // 0.
  const testing::ProgramRun check = RunQuorvaneWith(dir.path(), {"--check"});
  EXPECT_EQ(check.exit_status, 0) << check.output;
  EXPECT_EQ(check.errors, "0 files would be re-indented, 0 would stop, 1 already right\n");
  // With a step of 3 the IF would stand at 3 blanks instead of the 2 in the file, so the same file
  // has work again and the status turns to 1.
  EXPECT_EQ(RunQuorvaneWith(dir.path(), {"--check", "--indent=3"}).exit_status, 1) << "the command line goes first";
}

// Two programs with the same bytes differ only in directory, and the section covers unix/ alone.
// One run over both shows that the line ends are settled for each file: three lines with Y
// indented in one, a single line closed by CR LF in the other.
TEST(EndToEndStyleSettings, EndOfLineLfReadsAndKeepsUnixLineEnds) {
  TempDirectory dir;
  WriteBytes(dir / ".editorconfig", "root = true\n[unix/*]\nend_of_line = lf\n");
  fs::create_directories(dir / "unix");
  fs::create_directories(dir / "dos");
  WriteBytes(dir / "unix" / "A.PRG", "IF X\nY\nENDIF\n");
  WriteBytes(dir / "dos" / "A.PRG", "IF X\nY\nENDIF\n");
  const testing::ProgramRun run = RunQuorvaneWith(dir.path(), {"-r"});
  EXPECT_EQ(run.exit_status, 0) << run.errors;
  EXPECT_EQ(ReadBytes(dir / "unix" / "A.PRG"), "IF X\n   Y\nENDIF\n");
  EXPECT_EQ(ReadBytes(dir / "dos" / "A.PRG"), "IF X\nY\nENDIF\r\n") << "one line, as the DOS rules read it";
  EXPECT_THAT(run.errors, HasSubstr("dos/A.PRG has Unix line ends"));
  EXPECT_THAT(run.errors, ::testing::Not(HasSubstr("unix/A.PRG")));
}

// A value the program cannot use stops every front end with status 2, the
// file, its line and the key named, and nothing touched.
TEST(EndToEndStyleSettings, ABadValueStopsBeforeAnythingIsTouched) {
  const std::string program = "IF X\r\nY\r\nENDIF\r\n";
  // The empty list is the plain run; the others reach src/B.PRG through -r, a directory, a file
  // name, --check, --diff, the filter and --print-style.
  const struct {
    std::vector<std::string> arguments;
  } cases[] = {{{}}, {{"-r"}}, {{"src"}}, {{"src/B.PRG"}}, {{"--check", "-r"}}, {{"--diff", "src"}},
               {{"--stdin-filename", "src/B.PRG", "-"}}, {{"--print-style", "src/B.PRG"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    TempDirectory dir;
    // This upper file is valid, so the error has to name the one in src/.
    WriteBytes(dir / ".editorconfig", "root = true\n[*]\nquorvane_case_indent = true\n");
    fs::create_directories(dir / "src");
    // Comments and blank lines count towards the reported line: the comment is 1, the section 2,
    // the blank 3 and the bad key 4, hence ":4:" in the message.
    WriteBytes(dir / "src" / ".editorconfig", "# ours\n[*.PRG]\n\nquorvane_routine_indent = sometimes\n");
    WriteBytes(dir / "A.PRG", program);
    WriteBytes(dir / "src" / "B.PRG", program);
    // The plain run takes the current directory: src/ is its own.
    const fs::path where = c.arguments.empty() ? dir / "src" : dir.path();
    // The program text is passed as input in every case, though it is there for the filter, whose
    // last argument is "-".
    const testing::ProgramRun run = RunQuorvaneWith(where, c.arguments, std::string(program));
    EXPECT_EQ(run.exit_status, 2);
    EXPECT_EQ(run.output, "");
    EXPECT_THAT(run.errors,
                HasSubstr(fs::canonical(dir / "src").string() +
                          "/.editorconfig:4: quorvane_routine_indent = sometimes: use true, false, tab or 1 to 8"));
    EXPECT_EQ(ReadBytes(dir / "src" / "B.PRG"), program);
    // A.PRG has usable settings of its own and would be re-indented, so a run under -r that
    // checked settings file by file could rewrite it before meeting the bad value.
    EXPECT_EQ(ReadBytes(dir / "A.PRG"), program);
    // The absence of backups shows that the run stopped before its first write, not that it put
    // the files back.
    EXPECT_FALSE(fs::exists(dir / "src" / "B.BAK"));
    EXPECT_FALSE(fs::exists(dir / "A.BAK"));
  }
}

TEST(EndToEndStyleSettings, PrintStyleNamesWhereEachSettingCameFrom) {
  TempDirectory dir;
  // The expected output holds full paths, so they are built from the resolved directory; a
  // temporary directory reached through a symbolic link would otherwise give a different text.
  const fs::path tree = fs::canonical(dir.path());
  WriteBytes(tree / ".editorconfig", "root = true\n[*]\nindent_size = 4\nend_of_line = lf\n");
  fs::create_directories(tree / "src");
  // This file has no root = true, so the search goes on to the one above and the two add up:
  // indent_size comes from the top file, quorvane_case_indent from here.
  WriteBytes(tree / "src" / ".editorconfig", "[*.prg]\nquorvane_case_indent = false\n");
  // src/a.prg is never created; the path alone decides which sections apply.
  const testing::ProgramRun run = RunQuorvaneWith(tree, {"--print-style", "src/a.prg", "--dialect", "xbase"});
  EXPECT_EQ(run.exit_status, 0) << run.errors;
  const std::string top = (tree / ".editorconfig").string();
  const std::string src = (tree / "src" / ".editorconfig").string();
  // The # column sits two blanks after the longest setting, here the 32 characters of
  // "trim_trailing_whitespace = false", so a longer or shorter value can move it on every line.
  EXPECT_EQ(run.output, "quorvane_dialect = xbase          # command line\n"
                        "indent_style = space              # default\n"
                        "indent_size = 4                   # " + top + ":3\n"
                        "quorvane_case_indent = false      # " + src + ":2\n"
                        "quorvane_routine_indent = true    # default\n"
                        "quorvane_comment_column = indent  # default\n"
                        "quorvane_preprocessor = column1   # default\n"
                        "quorvane_continuation = indent    # default\n"
                        "trim_trailing_whitespace = false  # default\n"
                        "end_of_line = lf                  # " + top + ":4\n"
                        "quorvane_habits = off             # default\n"
                        "quorvane_backup = true            # default\n");
}

}  // namespace
}  // namespace quorvane
