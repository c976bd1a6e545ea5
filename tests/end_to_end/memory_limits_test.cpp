// The modes under a memory limit: --check needs no more than a run, the
// filter holds its input or its output but not both, and a program of a
// megabyte whose new text would take gigabytes (three blanks a level on
// every line) stops the filter at once and leaves --diff without a patch.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "session/unified_diff.h"
#include "support/run_program.h"
#include "support/temp_directory.h"

namespace quorvane {
namespace {

using testing::ReadBytes;
using testing::RunOptions;
using testing::RunQuorvaneIn;
using testing::TempDirectory;
using testing::WriteBytes;
using ::testing::HasSubstr;
using ::testing::Not;

TEST(EndToEndMemoryLimits, DeepBlocksCheckAtAnyDepthStopTheFilterAndLeaveDiffWithoutAPatch) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves more address space than any limit here allows";
#endif
  std::string program;
  for (int i = 0; i < 100'000; ++i) program += "IF a\r\n";  // 1.3 MB in, 15 GB out
  for (int i = 0; i < 100'000; ++i) program += "ENDIF\r\n";
  TempDirectory dir;
  WriteBytes(dir / "DEEP.PRG", program);
  const struct {
    const char* what;
    std::vector<std::string> arguments;
    int status;
    std::string output;
    std::string errors_has;
    std::string errors_lack = "a run would stop here";
  } cases[] = {
      {"--check", {"--check"}, 1, "DEEP.PRG: would be re-indented\n", "1 file would be re-indented"},
      {"--check xbase", {"--dialect", "xbase", "--check"}, 1, "DEEP.PRG: would be re-indented\n", "1 file would"},
      {"the filter", {"-"}, 1, "", "Out of string space in module QUORVANE"},
      {"the filter xbase", {"--dialect", "xbase", "-"}, 1, "", "Out of string space in module QUORVANE"},
      // A run writes this new text as it makes it: the file would be
      // re-indented, only its patch cannot be shown.
      {"--diff", {"--diff"}, 1, "",
       "DEEP.PRG: would be re-indented, but its new text is too big to show as a patch in memory\n"
       "1 file would be re-indented, 0 would stop"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RunOptions options;
    options.arguments = c.arguments;
    options.input = program;
    options.memory_limit = 64ull << 20;
    options.timeout = std::chrono::seconds(10);
    const testing::ProgramRun run = RunQuorvaneIn(dir.path(), options);
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.exit_status, c.status) << run.errors;
    EXPECT_EQ(run.output, c.output);
    EXPECT_THAT(run.errors, HasSubstr(c.errors_has));
    EXPECT_THAT(run.errors, Not(HasSubstr(c.errors_lack)));
  }
  EXPECT_EQ(ReadBytes(dir / "DEEP.PRG"), program);
}

// --check reads the file and compares as a run does, holding neither the
// program's bytes nor its new text: where the run fits, so does the check.
TEST(EndToEndMemoryLimits, CheckFitsWhereARunFits) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves more address space than any limit here allows";
#endif
  std::string program;
  for (int i = 0; i < 700'000; ++i) program += "IF a > 1\r\n? \"some text of the line\"\r\nENDIF\r\n";  // 31 MB
  TempDirectory dir;
  WriteBytes(dir / "BIG.PRG", program);
  RunOptions options;
  options.memory_limit = 110ull << 20;
  options.timeout = std::chrono::seconds(30);
  options.arguments = {"--check"};
  const testing::ProgramRun checked = RunQuorvaneIn(dir.path(), options);
  EXPECT_EQ(checked.exit_status, 1) << checked.errors;
  EXPECT_EQ(checked.output, "BIG.PRG: would be re-indented\n") << checked.errors;
  options.arguments = {};
  const testing::ProgramRun run = RunQuorvaneIn(dir.path(), options);
  EXPECT_EQ(run.exit_status, 0) << run.errors;
  EXPECT_EQ(ReadBytes(dir / "BIG.BAK"), program);
}

// The filter reads the whole program, then writes its new text to standard
// output as it lays it out: under a limit that would not hold the input, the
// lines and the output at once, it still gives the run's bytes.
TEST(EndToEndMemoryLimits, FilterHoldsItsInputOrItsOutputNotBoth) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves more address space than any limit here allows";
#endif
  // 27 MB in, 42 MB out: each line gains fifteen blanks. Holding all three
  // takes some 130 MiB of address space, the input and its lines some 90.
  std::string program;
  for (int i = 0; i < 5; ++i) program += "IF a\r\n";
  for (int i = 0; i < 1'000'000; ++i) program += "? \"some text of the line\"\r\n";
  for (int i = 0; i < 5; ++i) program += "ENDIF\r\n";
  TempDirectory dir;
  WriteBytes(dir / "BIG.PRG", program);
  RunOptions options;
  options.memory_limit = 100ull << 20;
  options.timeout = std::chrono::seconds(30);
  options.arguments = {"-"};
  options.input = program;
  const testing::ProgramRun filtered = RunQuorvaneIn(dir.path(), options);
  EXPECT_EQ(filtered.exit_status, 0) << filtered.errors;
  options.arguments = {};
  options.input.reset();
  options.memory_limit = std::nullopt;
  const testing::ProgramRun run = RunQuorvaneIn(dir.path(), options);
  ASSERT_EQ(run.exit_status, 0) << run.errors;
  EXPECT_TRUE(filtered.output == ReadBytes(dir / "BIG.PRG")) << "the filter's bytes differ from the run's";
}

// --diff writes its patch as it makes it: under a limit that holds the
// program and its new text but not a patch of both besides, the patch comes
// whole, the same one as made in memory.
TEST(EndToEndMemoryLimits, DiffWritesItsPatchWithoutHoldingIt) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves more address space than any limit here allows";
#endif
  // 27 MB in, 42 MB out, a patch of 71 MB: held whole it took some 300 MiB
  // of address space, made as it is written some 130.
  std::string program;
  for (int i = 0; i < 5; ++i) program += "IF a\r\n";
  for (int i = 0; i < 1'000'000; ++i) program += "? \"some text of the line\"\r\n";
  for (int i = 0; i < 5; ++i) program += "ENDIF\r\n";
  TempDirectory dir;
  WriteBytes(dir / "BIG.PRG", program);
  RunOptions options;
  options.memory_limit = 180ull << 20;
  options.timeout = std::chrono::seconds(30);
  options.arguments = {"--diff"};
  const testing::ProgramRun diffed = RunQuorvaneIn(dir.path(), options);
  EXPECT_EQ(diffed.exit_status, 1) << diffed.errors;
  EXPECT_THAT(diffed.errors, HasSubstr("1 file would be re-indented, 0 would stop"));
  options.arguments = {};
  options.memory_limit = std::nullopt;
  const testing::ProgramRun run = RunQuorvaneIn(dir.path(), options);
  ASSERT_EQ(run.exit_status, 0) << run.errors;
  EXPECT_TRUE(diffed.output == session::UnifiedDiff("BIG.PRG", program, ReadBytes(dir / "BIG.PRG")))
      << "the patch differs from the one made in memory, " << diffed.output.size() << " bytes";
}

}  // namespace
}  // namespace quorvane
