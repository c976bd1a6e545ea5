// The built program over its own output: a second run, --check and --diff
// find nothing to do, and the backup still holds the original.
#include <gtest/gtest.h>

#include <string>

#include "support/run_program.h"
#include "support/temp_directory.h"

namespace quorvane {
namespace {

using testing::ReadBytes;
using testing::RunQuorvaneWith;
using testing::TempDirectory;
using testing::WriteBytes;

// Each case works in its own directory, and the order of steps matters. The first run rewrites
// T.PRG; --check, --diff and the second run then look at that rewritten file, so each must find
// nothing left to do. The backup is compared last, after both runs.
TEST(EndToEndRerun, ASecondRunChangesNothingAndTheBackupKeepsTheOriginal) {
  using namespace std::string_literals;
  // Without --unix only CR LF ends a line: "IF a\nx\nENDIF\n\n" stays one line and its trailing
  // LFs become one CR LF, while with --unix the same bytes are separate lines and x is indented.
  // The s suffix keeps the bytes after the NUL, and the split literal stops \xBF from taking the F
  // of FUNCTION as another hex digit.
  const struct {
    const char* what;
    std::vector<std::string> options;
    std::string original;
    std::string written;
  } cases[] = {
      {"a last line from a Unix editor", {}, "IF a\r\n        x\r\nENDIF\n", "IF a\r\n   x\r\nENDIF\r\n"},
      {"an LF before the Ctrl-Z", {}, "IF a\r\nENDIF\r\nx\n\x1A", "IF a\r\nENDIF\r\nx\r\n"},
      {"LF only: one line", {}, "IF a\nx\nENDIF\n\n", "IF a\nx\nENDIF\r\n"},
      {"an LF, a NUL and a CR", {}, "IF a\n\0\r\r\n  x\r\nENDIF\n"s, "IF a\n\r\r\n   x\r\nENDIF\r\n"},
      {"LF only with --unix", {"--unix"}, "IF a\nx\nENDIF\n\n", "IF a\n   x\nENDIF\n\n"},
      {"xbase", {"--dialect", "xbase"}, "FUNCTION f\r\nIF a\r\nx\r\nENDIF\r\nRETURN\n", "FUNCTION f\r\n   IF a\r\n      x\r\n   ENDIF\r\n   RETURN\r\n"},
      // A UTF-8 byte order mark stays first, and the keyword after it is read.
      {"a byte order mark", {}, "\xEF\xBB\xBFIF a\r\nx\r\nENDIF\r\n", "\xEF\xBB\xBFIF a\r\n   x\r\nENDIF\r\n"},
      {"a byte order mark before @", {}, "\xEF\xBB\xBF  @1,1 SAY x\r\n", "\xEF\xBB\xBF@ 1,1 SAY x\r\n"},
      {"a byte order mark, xbase", {"--dialect", "xbase"}, "\xEF\xBB\xBF""FUNCTION f\r\nx\r\n",
       "\xEF\xBB\xBF""FUNCTION f\r\n   x\r\n"},
      {"a byte order mark, --unix", {"--unix"}, "\xEF\xBB\xBFIF a\nx\nENDIF\n", "\xEF\xBB\xBFIF a\n   x\nENDIF\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDirectory dir;
    WriteBytes(dir / "T.PRG", c.original);
    const testing::ProgramRun first = RunQuorvaneWith(dir.path(), c.options);
    // An ASSERT, since every later step needs the rewritten file; a failure here leaves the whole
    // test, later cases included.
    ASSERT_EQ(first.exit_status, 0) << first.errors;
    EXPECT_EQ(ReadBytes(dir / "T.PRG"), c.written);

    // The filter gets the original text as its input, because T.PRG already holds the result by
    // now.
    std::vector<std::string> filter = c.options;
    filter.push_back("-");
    EXPECT_EQ(RunQuorvaneWith(dir.path(), filter, c.original).output, c.written) << "the filter gives the run's bytes";

    std::vector<std::string> check = c.options;
    check.push_back("--check");
    EXPECT_EQ(RunQuorvaneWith(dir.path(), check).exit_status, 0) << "--check after the run";
    std::vector<std::string> diff = c.options;
    diff.push_back("--diff");
    EXPECT_EQ(RunQuorvaneWith(dir.path(), diff).output, "") << "--diff after the run";

    const testing::ProgramRun again = RunQuorvaneWith(dir.path(), c.options);
    EXPECT_EQ(again.exit_status, 0) << again.errors;
    EXPECT_EQ(ReadBytes(dir / "T.PRG"), c.written) << "a second run changes nothing";
    // A second backup would have put the rewritten text here, and that differs from the original
    // in every case.
    EXPECT_EQ(ReadBytes(dir / "T.BAK"), c.original) << "and the original is still the backup";
  }
}

}  // namespace
}  // namespace quorvane
