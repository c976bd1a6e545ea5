// Every way in gives the same bytes, and gives them again over its own
// output: a run, a second run, --check, --diff and the filter, in both
// dialects, with and without --unix, over the samples, the fuzzers' seed
// inputs and a table of line-end shapes. A run that rewrote what it had
// just written would lose the original at the next run (the backup is
// replaced by the first run's output), so any difference fails here.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "files/line_ends.h"
#include "rules/dialect.h"
#include "session/check_run.h"
#include "session/filter_run.h"
#include "session/session_driver.h"
#include "support/memory_file_system.h"
#include "support/session_fakes.h"
#include "support/temp_directory.h"

namespace quorvane::session {
namespace {

namespace fs = std::filesystem;
using files::LineEnds;
using rules::Dialect;

struct Input {
  std::string name;
  std::string bytes;
};

void AddFilesOf(const fs::path& directory, std::size_t skip, std::vector<Input>& inputs) {
  std::vector<fs::path> paths;
  for (const fs::directory_entry& entry : fs::directory_iterator(directory)) {
    if (entry.is_regular_file()) paths.push_back(entry.path());
  }
  std::sort(paths.begin(), paths.end());
  for (const fs::path& path : paths) {
    const std::string bytes = testing::ReadBytes(path);
    if (bytes.size() >= skip) inputs.push_back({path.string(), bytes.substr(skip)});
  }
}

// A few lines whose ends, and the bytes after the last, take every shape
// the reading rules tell apart: CR LF, a lone CR, LF alone, LF before CR,
// runs of LF, NUL among them, Ctrl-Z with text after it, none at all.
std::vector<Input> LineEndShapes() {
  using namespace std::string_literals;
  const std::string ends[] = {"\r\n", "\r", "\n", "\n\r", "\n\n", "\r\r\n", "\n\0\r"s, "\n\r\n", "\0\n"s};
  const std::string finals[] = {"", "\r\n", "\n", "\n\n", "\r", "\n\x1A", "\r\n\x1A" "after\n", "\n\r\n", "\n\0"s,
                                "\r\n\n", "\n\0\n\x1A"s};
  std::vector<Input> shapes;
  for (const std::string& first : ends) {
    for (const std::string& second : ends) {
      for (const std::string& last : finals) {
        const std::string bytes = "IF a" + first + "  x" + second + "ENDIF" + last;
        shapes.push_back({::testing::PrintToString(bytes), bytes});
      }
    }
  }
  for (const std::string& last : finals) {
    shapes.push_back({::testing::PrintToString(last), last});  // nothing but the ending
    shapes.push_back({::testing::PrintToString("x" + last), "x" + last});
    const std::string marked = "\xEF\xBB\xBF  @1,1 SAY x\r\nFUNCTION f\r\nIF a" + last;  // a byte order mark
    shapes.push_back({::testing::PrintToString(marked), marked});
    const std::string blanks_first = "  \xEF\xBB\xBFIF a\r\n@1,1 SAY x" + last;  // blanks before the mark
    shapes.push_back({::testing::PrintToString(blanks_first), blanks_first});
    const std::string dropped_first = "\n\0\xEF\xBB\xBF@1,1 SAY x\r\nIF a"s + last;  // bytes the DOS rules drop
    shapes.push_back({::testing::PrintToString(dropped_first), dropped_first});
    const std::string nuls_inside = "\xEF\xBB\0\0\xBFIF a\r\n@1,1 SAY x"s + last;  // NULs among the mark's bytes
    shapes.push_back({::testing::PrintToString(nuls_inside), nuls_inside});
  }
  return shapes;
}

std::vector<Input> AllInputs() {
  const fs::path source(QUORVANE_SOURCE_DIR);
  std::vector<Input> inputs;
  AddFilesOf(source / "samples", 0, inputs);
  AddFilesOf(source / "samples" / "expected", 0, inputs);
  AddFilesOf(source / "samples" / "xbase", 0, inputs);
  AddFilesOf(source / "samples" / "xbase" / "expected", 0, inputs);
  // The session fuzzer's first two bytes choose a fault and the dialect.
  AddFilesOf(source / "tests" / "fuzz" / "corpus" / "session_run", 2, inputs);
  AddFilesOf(source / "tests" / "fuzz" / "corpus" / "xbase_rules", 0, inputs);
  for (Input& shape : LineEndShapes()) inputs.push_back(std::move(shape));
  return inputs;
}

class Lines final : public platform::ReportOutput, public platform::DiagnosticOutput {
 public:
  std::string text;
  void Write(std::string_view part) override { text.append(part); }
  void EndLine() override { text.append("\n"); }
  void WriteLine(std::string_view line) override {
    text.append(line);
    text.append("\n");
  }
};

class StringStreams final : public platform::ByteStreams {
 public:
  explicit StringStreams(std::string input) : input_(std::move(input)) {}
  std::string output;
  platform::HostError ReadAllInput(std::string& bytes) override {
    bytes = input_;
    return {};
  }
  platform::HostError ReadSomeInput(char* buffer, std::size_t capacity, std::size_t& got) override {
    got = input_.copy(buffer, capacity, read_);
    read_ += got;
    return {};
  }
  platform::HostError WriteOutput(std::string_view bytes) override {
    output.append(bytes);
    return {};
  }

 private:
  std::string input_;
  std::size_t read_ = 0;
};

struct Options {
  Dialect dialect;
  LineEnds line_ends;
};

int RunOnce(testing::MemoryFileSystem& files, Options options) {
  testing::FakeConsoleCheck console;
  testing::ReportTranscript transcript;
  testing::FakeTerminationSignals signals;
  testing::RecordingScreens screens;
  SessionServices services{files, console, transcript, transcript, signals, screens};
  services.dialect = options.dialect;
  services.line_ends = options.line_ends;
  return RunSession(services);
}

struct Checked {
  int status;
  std::string output;
};

Checked Check(testing::MemoryFileSystem& files, Options options, bool diff) {
  Lines output;
  Lines errors;
  CheckOptions check;
  check.diff = diff;
  const int status = RunCheck(files, output, errors, options.line_ends, options.dialect, check);
  return {status, output.text};
}

struct Filtered {
  int status;
  std::string output;
};

Filtered Filter(const std::string& bytes, Options options) {
  StringStreams streams(bytes);
  Lines errors;
  const int status = RunFilter(streams, errors, options.line_ends, options.dialect);
  return {status, streams.output};
}

TEST(SessionIdempotence, EveryFrontEndGivesARunsBytesAndChangesNothingOverItsOwnOutput) {
  const std::vector<Input> inputs = AllInputs();
  ASSERT_GT(inputs.size(), LineEndShapes().size()) << "the samples and seeds were found";
  for (const Input& input : inputs) {
    for (const Dialect dialect : {Dialect::kDbase, Dialect::kXbase}) {
      for (const LineEnds line_ends : {LineEnds::kDos, LineEnds::kUnix}) {
        const Options options{dialect, line_ends};
        SCOPED_TRACE(input.name + (dialect == Dialect::kXbase ? " xbase" : " dbase") +
                     (line_ends == LineEnds::kUnix ? " --unix" : ""));
        testing::MemoryFileSystem files;
        files.AddFile("G.PRG", input.bytes);
        const Checked checked = Check(files, options, false);
        const Filtered filtered = Filter(input.bytes, options);

        const int status = RunOnce(files, options);
        const std::string written = files.Contents("G.PRG").value_or("<gone>");
        ASSERT_EQ(filtered.status, status) << "the filter stops where the run stops";
        if (status != 0) {
          EXPECT_EQ(written, input.bytes) << "a stop leaves the program as it was";
          EXPECT_EQ(filtered.output, "") << "a stop writes nothing";
          EXPECT_EQ(checked.status, 1);
          continue;
        }
        EXPECT_EQ(filtered.output, written) << "the filter gives the run's bytes";
        EXPECT_EQ(checked.status, written == input.bytes ? 0 : 1) << "--check says what the run did";

        ASSERT_EQ(RunOnce(files, options), 0);
        EXPECT_EQ(files.Contents("G.PRG"), written) << "a second run changes nothing";
        EXPECT_EQ(files.Contents("G.BAK"), input.bytes) << "and keeps the original in the backup";
        EXPECT_EQ(Check(files, options, false).status, 0) << "--check finds nothing to do after a run";
        const Checked diff = Check(files, options, true);
        EXPECT_EQ(diff.status, 0);
        EXPECT_EQ(diff.output, "") << "--diff gives no patch after a run";
        const Filtered again = Filter(written, options);
        EXPECT_EQ(again.status, 0);
        EXPECT_EQ(again.output, written) << "the filter over its own output changes nothing";
      }
    }
  }
}

}  // namespace
}  // namespace quorvane::session
