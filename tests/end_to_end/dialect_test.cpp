// The built program with --dialect xbase: the Clipper 5 sample through a
// run, --check and the filter, and what the dbase rules make of it.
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
using testing::TempDirectory;
using testing::WriteBytes;
using ::testing::HasSubstr;

// QUORVANE_SAMPLES_DIR has to be defined by the build as a string. The expected text has the same
// file name, one directory further down.
const fs::path kSample = fs::path(QUORVANE_SAMPLES_DIR) / "xbase" / "STOCK.PRG";
const fs::path kExpected = fs::path(QUORVANE_SAMPLES_DIR) / "xbase" / "expected" / "STOCK.PRG";

// Sets the arguments alone; whatever else a test needs, such as the filter's input, it sets on the
// result.
RunOptions With(std::vector<std::string> arguments) {
  RunOptions options;
  options.arguments = std::move(arguments);
  return options;
}

// The order counts: the check and the filter must leave STOCK.PRG alone, because the run after
// them has to start from the sample for its backup to equal it. Both spellings, "--dialect=xbase"
// and "--dialect xbase", are used.
TEST(EndToEndDialect, TheClipperSampleComesOutAsExpectedInARunCheckAndTheFilter) {
  const std::string sample = ReadBytes(kSample);
  const std::string expected = ReadBytes(kExpected);
  // If the two were equal, a program that changed nothing would pass the comparisons below.
  ASSERT_NE(sample, expected);
  TempDirectory dir;
  WriteBytes(dir / "STOCK.PRG", sample);

  RunOptions check = With({"--dialect=xbase", "--check"});
  EXPECT_EQ(RunQuorvaneIn(dir.path(), check).output, "STOCK.PRG: would be re-indented\n");

  RunOptions filter = With({"--dialect", "xbase", "-"});
  filter.input = sample;
  filter.output = RunOptions::Output::kPipe;
  const testing::ProgramRun filtered = RunQuorvaneIn(dir.path(), filter);
  EXPECT_EQ(filtered.exit_status, 0) << filtered.errors;
  // Compared inside EXPECT_TRUE, so a failure doesn't print both programs in full.
  EXPECT_TRUE(filtered.output == expected) << "the filter gives the run's bytes";

  const testing::ProgramRun run = RunQuorvaneIn(dir.path(), With({"--dialect", "xbase"}));
  EXPECT_EQ(run.exit_status, 0) << run.output << run.errors;
  EXPECT_TRUE(ReadBytes(dir / "STOCK.PRG") == expected);
  EXPECT_TRUE(ReadBytes(dir / "STOCK.BAK") == sample);

  // The result must be stable: checking the run's own output finds nothing more to change.
  const testing::ProgramRun again = RunQuorvaneIn(dir.path(), With({"--dialect=xbase", "--check"}));
  EXPECT_EQ(again.exit_status, 0);
  EXPECT_EQ(again.output, "");
  EXPECT_EQ(again.errors, "0 files would be re-indented, 0 would stop, 1 already right\n");
}

TEST(EndToEndDialect, UnderTheDbaseRulesClipperStopsAtItsFirstBareWhile) {
  TempDirectory dir;
  WriteBytes(dir / "STOCK.PRG", ReadBytes(kSample));
  const testing::ProgramRun run = RunQuorvaneIn(dir.path());
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_THAT(run.errors, HasSubstr("STOCK.PRG line 13: ENDDO closes a block that is not open"));
  EXPECT_TRUE(ReadBytes(dir / "STOCK.PRG") == ReadBytes(kSample)) << "left as it was";
}

TEST(EndToEndDialect, AnUnbalancedClipperProgramStopsInPlainWords) {
  const struct {
    std::string program;
    // Begins with the line number that both modes report. For a block left open that is the line
    // that opened it, so the FOR gives 1 and not the last line.
    std::string line;  // where, and what the rules found
  } cases[] = {
      {"WHILE x\r\n  IF y\r\n  ENDDO\r\n", "3: ENDDO closes the IF of line 2"},
      {"FUNCTION f()\r\nIF x\r\nFUNCTION g()\r\n", "3: FUNCTION begins while the IF of line 2 is open"},
      {"FOR i := 1 TO 3\r\n? i\r\n", "1: the FOR is still open at the end of the file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    TempDirectory dir;
    WriteBytes(dir / "A.PRG", c.program);
    const testing::ProgramRun checked = RunQuorvaneIn(dir.path(), With({"--dialect=xbase", "--check"}));
    EXPECT_EQ(checked.exit_status, 1);
    EXPECT_EQ(checked.output, "A.PRG:" + c.line + "\n");
    const testing::ProgramRun run = RunQuorvaneIn(dir.path(), With({"--dialect=xbase"}));
    EXPECT_EQ(run.exit_status, 1);
    // Only the first half of the address is fixed here; the half after the colon may differ
    // between the rows.
    EXPECT_THAT(run.output, HasSubstr("Illegal function call in module QUORVANE at address 0007:"));
    EXPECT_THAT(run.errors, HasSubstr("A.PRG line " + c.line.substr(0, c.line.find(':')) + c.line.substr(c.line.find(':'))));
    EXPECT_EQ(ReadBytes(dir / "A.PRG"), c.program);
  }
}

}  // namespace
}  // namespace quorvane
