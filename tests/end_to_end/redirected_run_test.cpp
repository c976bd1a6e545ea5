// The built program, run as a user would with its output redirected: no
// screens, no key wait, the report alone in the output.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/run_program.h"
#include "support/temp_directory.h"

namespace quorvane {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::RunQuorvaneIn;
using testing::TempDirectory;
using testing::WriteBytes;

TEST(EndToEndRedirected, ReindentsTheBundledSamples) {
  TempDirectory dir;
  std::vector<std::string> samples;
  for (const auto& entry : fs::directory_iterator(QUORVANE_SAMPLES_DIR)) {
    fs::copy_file(entry.path(), dir / entry.path().filename().string());
    samples.push_back(entry.path().filename().string());
  }
  ASSERT_GE(samples.size(), 4u);

  const testing::ProgramRun run = RunQuorvaneIn(dir.path());
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.output, "");
  for (const std::string& name : samples) {
    SCOPED_TRACE(name);
    std::string backup = name;
    backup.replace(backup.size() - 3, 3, name.ends_with(".PRG") ? "BAK" : name.ends_with(".Prg") ? "Bak" : "bak");
    EXPECT_EQ(ReadBytes(dir / backup), ReadBytes(fs::path(QUORVANE_SAMPLES_DIR) / name));
    const std::string rewritten = ReadBytes(dir / name);
    EXPECT_TRUE(rewritten.ends_with("\r\n"));
    EXPECT_NE(rewritten.find("\r\n   "), std::string::npos) << "something is indented";
  }
}

TEST(EndToEndRedirected, NoMatchingFilesIsAFinishedRun) {
  TempDirectory dir;
  const testing::ProgramRun run = RunQuorvaneIn(dir.path());
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.output, "");
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(EndToEndRedirected, AnErrorIsReportedInTheOutputWithoutAKeyWait) {
  TempDirectory dir;
  WriteBytes(dir / "BAD.PRG", "IF A\r\nENDIF\r\nENDDO\r\n");
  const testing::ProgramRun run = RunQuorvaneIn(dir.path());
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.output, "\nIllegal function call in module QUORVANE at address 0007:0003\n");
  EXPECT_EQ(ReadBytes(dir / "BAD.PRG"), "IF A\r\nENDIF\r\nENDDO\r\n");
}

// Neither SIGPIPE nor SIGXFSZ may kill the program: the write they would
// interrupt fails instead, and the run ends as after any failed write.
TEST(EndToEndRedirected, AReportIntoAPipeWhoseReaderHasGoneEndsWithStatusOne) {
  TempDirectory dir;
  WriteBytes(dir / "BAD.PRG", "ENDIF\r\n");
  testing::RunOptions options;
  options.output = testing::RunOptions::Output::kPipeWithoutReader;
  const testing::ProgramRun run = RunQuorvaneIn(dir.path(), options);
  EXPECT_EQ(run.exit_status, 1) << "not killed by SIGPIPE (141 at a shell)";
  EXPECT_EQ(ReadBytes(dir / "BAD.PRG"), "ENDIF\r\n");
}

TEST(EndToEndRedirected, ABackupBeyondTheFileSizeLimitStopsTheRunWithAReport) {
  TempDirectory dir;
  const std::string text = testing::RepeatedLines(2000, "IF A");
  WriteBytes(dir / "BIG.PRG", text);
  // Not one byte may be written to a file, so the backup's first write fails
  // outright (EFBIG, 27) whatever the size of its steps; the report goes into
  // a pipe, which the limit does not touch.
  testing::RunOptions options;
  options.file_size_limit = 0;
  options.output = testing::RunOptions::Output::kPipe;
  const testing::ProgramRun run = RunQuorvaneIn(dir.path(), options);
  EXPECT_EQ(run.exit_status, 1) << "not killed by SIGXFSZ";
  EXPECT_EQ(run.output, "\nDisk full in module QUORVANE at address 0002:001B\n");
  EXPECT_EQ(ReadBytes(dir / "BIG.PRG"), text);
}

}  // namespace
}  // namespace quorvane
