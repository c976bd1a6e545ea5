// The built program with --style auto: the habits read from a program, under
// what EditorConfig gives, as --print-style tells them.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/run_program.h"
#include "support/temp_directory.h"

namespace quorvane {
namespace {

namespace fs = std::filesystem;
using testing::RunQuorvaneWith;
using testing::TempDirectory;
using testing::WriteBytes;

TEST(EndToEndStyleHabits, PrintStyleTellsTheHabitsOfTheFileUnderItsEditorConfig) {
  TempDirectory dir;
  const fs::path tree = fs::canonical(dir.path());
  WriteBytes(tree / ".editorconfig", "root = true\n[*]\nquorvane_case_indent = true\n");
  // Four blanks a block, CASE at the column of DO CASE, a flat routine body,
  // comments kept in column 1, blank lines without blanks.
  WriteBytes(tree / "a.prg",
             "FUNCTION f\r\nLOCAL a\r\nDO CASE\r\nCASE a\r\n* why\r\n    ? 1\r\n\r\n    ? 2\r\nENDCASE\r\nRETURN a\r\n");
  const testing::ProgramRun run = RunQuorvaneWith(tree, {"--print-style", "a.prg", "--style", "auto", "--dialect", "xbase"});
  EXPECT_EQ(run.exit_status, 0) << run.errors;
  const std::string top = (tree / ".editorconfig").string();
  EXPECT_EQ(run.output, "quorvane_dialect = xbase         # command line\n"
                        "indent_style = space             # habit read from the file\n"
                        "indent_size = 4                  # habit read from the file\n"
                        "quorvane_case_indent = true      # " + top + ":3\n"
                        "quorvane_routine_indent = false  # habit read from the file\n"
                        "quorvane_comment_column = keep   # habit read from the file\n"
                        "quorvane_preprocessor = column1  # default\n"
                        "quorvane_continuation = indent   # default\n"
                        "trim_trailing_whitespace = true  # habit read from the file\n"
                        "end_of_line = crlf               # default\n"
                        "quorvane_habits = auto           # command line\n"
                        "quorvane_backup = true           # default\n");
}

}  // namespace
}  // namespace quorvane
