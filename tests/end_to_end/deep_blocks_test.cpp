// Deep blocks: a program of a megabyte whose new text would take gigabytes
// (three blanks a level on every line) under a memory limit that the file
// itself fits in many times over.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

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

TEST(EndToEndDeepBlocks, CheckTakesAnyDepthAndTheFilterAndDiffStopAtOnce) {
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
  } cases[] = {
      {"--check", {"--check"}, 1, "DEEP.PRG: would be re-indented\n", "1 file would be re-indented"},
      {"--check xbase", {"--dialect", "xbase", "--check"}, 1, "DEEP.PRG: would be re-indented\n", "1 file would"},
      {"the filter", {"-"}, 1, "", "Out of string space in module QUORVANE"},
      {"the filter xbase", {"--dialect", "xbase", "-"}, 1, "", "Out of string space in module QUORVANE"},
      {"--diff", {"--diff"}, 1, "", "Out of string space in module QUORVANE"},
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
  }
  EXPECT_EQ(ReadBytes(dir / "DEEP.PRG"), program);
}

}  // namespace
}  // namespace quorvane
