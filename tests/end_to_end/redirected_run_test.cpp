// The built program, run as a user would with its output redirected: no
// screens, no key wait, the report alone in the output.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <optional>
#include <utility>
#include <vector>
#include <set>
#include <string>

#include "support/run_program.h"
#include "support/temp_directory.h"

namespace quorvane {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::RunQuorvaneIn;
using testing::TempDirectory;
using testing::WriteBytes;

// The name a backup gets: "BAK" over the last three characters, each letter
// in the case of the one it replaces.
std::string BackupNameOf(std::string name) {
  static constexpr char kBak[] = "bak";
  for (std::size_t i = 0; i < 3; ++i) {
    char& c = name[name.size() - 3 + i];
    c = (c >= 'a' && c <= 'z') ? kBak[i] : static_cast<char>(kBak[i] - 'a' + 'A');
  }
  return name;
}

bool IsProgramName(const std::string& name) {
  if (name.size() < 4) return false;
  std::string extension = name.substr(name.size() - 4);
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension == ".prg";
}

// samples/expected/ holds, under each sample's own name, the exact bytes a run
// leaves in that sample.
TEST(EndToEndRedirected, ReindentsTheBundledSamplesToTheirExpectedBytes) {
  const fs::path samples_dir = QUORVANE_SAMPLES_DIR;
  const fs::path expected_dir = samples_dir / "expected";
  TempDirectory dir;
  std::set<std::string> samples;
  for (const auto& entry : fs::directory_iterator(samples_dir)) {
    const std::string name = entry.path().filename().string();
    if (!entry.is_regular_file() || !IsProgramName(name)) continue;
    fs::copy_file(entry.path(), dir / name);
    samples.insert(name);
  }
  ASSERT_GE(samples.size(), 4u);
  std::set<std::string> expected;
  for (const auto& entry : fs::directory_iterator(expected_dir)) {
    expected.insert(entry.path().filename().string());
  }
  EXPECT_EQ(expected, samples) << "one expected file for each sample, and no other";

  const testing::ProgramRun run = RunQuorvaneIn(dir.path());
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.output, "");
  std::set<std::string> left;
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    left.insert(entry.path().filename().string());
  }
  std::set<std::string> sources_and_backups = samples;
  for (const std::string& name : samples) sources_and_backups.insert(BackupNameOf(name));
  EXPECT_EQ(left, sources_and_backups);
  for (const std::string& name : samples) {
    SCOPED_TRACE(name);
    EXPECT_EQ(ReadBytes(dir / name), ReadBytes(expected_dir / name)) << "the rewritten file";
    EXPECT_EQ(ReadBytes(dir / BackupNameOf(name)), ReadBytes(samples_dir / name)) << "the backup";
  }
}

TEST(EndToEndRedirected, NoMatchingFilesIsAFinishedRun) {
  TempDirectory dir;
  const testing::ProgramRun run = RunQuorvaneIn(dir.path());
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.output, "");
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(EndToEndRedirected, ABlankLineBetweenDoCaseAndItsFirstCaseIsReindented) {
  TempDirectory dir;
  WriteBytes(dir / "MENU.PRG", "DO CASE\r\n\r\nCASE a\r\nx\r\nENDCASE\r\n");
  const testing::ProgramRun run = RunQuorvaneIn(dir.path());
  EXPECT_EQ(run.exit_status, 0) << run.output;
  EXPECT_EQ(ReadBytes(dir / "MENU.PRG"), "DO CASE\r\n   \r\n   CASE a\r\n      x\r\nENDCASE\r\n");
}

TEST(EndToEndRedirected, AnErrorIsReportedInTheOutputWithoutAKeyWait) {
  TempDirectory dir;
  WriteBytes(dir / "BAD.PRG", "IF A\r\nENDIF\r\nENDDO\r\n");
  const testing::ProgramRun run = RunQuorvaneIn(dir.path());
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.output, "\nIllegal function call in module QUORVANE at address 0007:0003\n");
  EXPECT_EQ(ReadBytes(dir / "BAD.PRG"), "IF A\r\nENDIF\r\nENDDO\r\n");
}

// What the rules do not know, as the README tells it: Clipper 5's WHILE
// without DO is no block, so its ENDDO stops the run; dBASE's four-letter
// ENDI and ENDD close nothing, so the lines after them stand too deep.
TEST(EndToEndRedirected, ProgramsInConstructsTheRulesDoNotKnow) {
  const fs::path fixtures = QUORVANE_FIXTURES_DIR;
  const struct {
    const char* name;
    int status;
    std::string rewritten;  // empty: left as it was
    std::string errors;
  } cases[] = {
      {"CLIPPER_WHILE.PRG", 1, "",
       "quorvane: CLIPPER_WHILE.PRG line 5: ENDDO closes a block that is not open; "
       "CLIPPER_WHILE.PRG was left as it was (its copy is CLIPPER_WHILE.BAK)\n"},
      {"SHORT_KEYWORDS.PRG", 0,
       testing::DosText({"* dBASE accepts four-letter keywords", "DO WHILE .T.", "   IF A", "      X = 1",
                         "      ENDI", "      ENDD", "      Y = 2"}),
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDirectory dir;
    const std::string original = ReadBytes(fixtures / c.name);
    WriteBytes(dir / c.name, original);
    const testing::ProgramRun run = RunQuorvaneIn(dir.path());
    EXPECT_EQ(run.exit_status, c.status);
    EXPECT_EQ(run.errors, c.errors);
    EXPECT_EQ(ReadBytes(dir / c.name), c.rewritten.empty() ? original : c.rewritten);
  }
}

TEST(EndToEndRedirected, AStopIsToldInPlainWordsOnStandardError) {
  const struct {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;
    std::optional<std::uint64_t> file_size_limit;
    std::string errors;
  } cases[] = {
      {"a closing keyword with nothing open",
       {{"A.PRG", "X\r\n"}, {"BAD.PRG", "IF A\r\nENDIF\r\nEndDo\r\n"}, {"C.PRG", "Y\r\n"}},
       {},
       "quorvane: BAD.PRG line 3: EndDo closes a block that is not open; BAD.PRG was left as it "
       "was (its copy is BAD.BAK); the files before it were rewritten, those after it are "
       "untouched\n"},
      {"a full disk while rewriting",
       {{"A.PRG", testing::RepeatedLines(60, "IF A")}},
       4096,
       "quorvane: A.PRG: File too large; A.PRG was put back as it was (its copy is A.BAK)\n"},
      {"a run that finishes", {{"A.PRG", "X\r\n"}}, {}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDirectory dir;
    for (const auto& [name, text] : c.files) WriteBytes(dir / name, text);
    testing::RunOptions options;
    options.file_size_limit = c.file_size_limit;
    const testing::ProgramRun run = RunQuorvaneIn(dir.path(), options);
    EXPECT_EQ(run.errors, c.errors);
    EXPECT_EQ(run.exit_status, c.errors.empty() ? 0 : 1);
  }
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

// A file with Unix line ends is one line to the DOS rules: the run and
// --check say so, and how to read it as the author meant.
TEST(EndToEndRedirected, UnixLineEndsReadTheDosWayAreSaid) {
  TempDirectory dir;
  WriteBytes(dir / "D.PRG", "IF A\r\nX\r\nENDIF\r\n");
  WriteBytes(dir / "U.PRG", "if a\nx\nendif\n");
  testing::RunOptions check;
  check.arguments = {"--check"};
  EXPECT_EQ(RunQuorvaneIn(dir.path(), check).output,
            "D.PRG: would be re-indented\n"
            "U.PRG: would be re-indented (it has Unix line ends and was read as one line; run with --unix)\n");
  const testing::ProgramRun run = RunQuorvaneIn(dir.path());
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.errors, "quorvane: U.PRG has Unix line ends and was read as one line; run with --unix\n");
  testing::RunOptions unix_run;
  unix_run.arguments = {"--unix"};
  WriteBytes(dir / "U.PRG", "if a\nx\nendif\n");
  const testing::ProgramRun read_as_meant = RunQuorvaneIn(dir.path(), unix_run);
  EXPECT_EQ(read_as_meant.errors, "") << "nothing to say with --unix";
  EXPECT_EQ(ReadBytes(dir / "U.PRG"), "if a\n   x\nendif\n");
}

}  // namespace
}  // namespace quorvane
