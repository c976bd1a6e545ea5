#include "session/reformat_text.h"

#include <gtest/gtest.h>

#include <new>
#include <random>
#include <vector>

#include "session/session_driver.h"
#include "support/memory_file_system.h"
#include "support/session_fakes.h"

namespace quorvane::session {
namespace {

using quorvane::testing::MemoryFileSystem;

// What a run leaves in a file, for comparison.
std::optional<std::string> RunOver(const std::string& bytes, files::LineEnds line_ends) {
  MemoryFileSystem files;
  files.AddFile("P.PRG", bytes);
  quorvane::testing::FakeConsoleCheck console;
  quorvane::testing::ReportTranscript transcript;
  quorvane::testing::FakeTerminationSignals signals;
  quorvane::testing::RecordingScreens screens;
  SessionServices services{files, console, transcript, transcript, signals, screens, nullptr, line_ends};
  if (RunSession(services) != kExitFinished) return std::nullopt;
  return files.Contents("P.PRG");
}

// --check and the filter promise the bytes a run would leave: the same
// reading, rules and writing, for any input, with either line-end rules.
TEST(SessionReformatText, GivesExactlyTheBytesARunLeaves) {
  // The fixed seed makes a failing input come back when the same build runs again.
  std::mt19937 random(11);
  const std::string pieces[] = {"IF A", "ENDIF", "DO WHILE X", "ENDDO", "DO CASE", "CASE B", "ENDCASE",
                                "ELSE", "@1,2 SAY", "* note", "", "  \t", "x = 1", "\x1A", std::string(1, '\0')};
  const std::string ends[] = {"\r\n", "\n", "\r", "\n\r", "\r\r\n"};
  for (int i = 0; i < 300; ++i) {
    std::string input;
    // The count is drawn once, from 0 to 11, so an empty input turns up too.
    for (auto n = random() % 12; n > 0; --n) {
      input += pieces[random() % std::size(pieces)] + ends[random() % std::size(ends)];
    }
    for (const files::LineEnds line_ends : {files::LineEnds::kDos, files::LineEnds::kUnix}) {
      SCOPED_TRACE(::testing::PrintToString(input) + (line_ends == files::LineEnds::kUnix ? " unix" : " dos"));
      rules::IndentState state;
      // A new state for each call keeps the blocks one text left open from shifting the next.
      const ReformatResult result = ReformatText(input, line_ends, state);
      const std::optional<std::string> run = RunOver(input, line_ends);
      if (result.stop) {
        EXPECT_FALSE(run.has_value()) << "a run stops where the text stops";
      } else {
        ASSERT_TRUE(run.has_value());
        EXPECT_EQ(result.text, *run);
      }
    }
  }
}

std::string NestedIfs(std::size_t depth) {
  std::string program;
  for (std::size_t i = 0; i < depth; ++i) program += "IF a\r\n";
  for (std::size_t i = 0; i < depth; ++i) program += "ENDIF\r\n";
  return program;
}

// Deep blocks make a text grow by three blanks a level on every line: a
// text to be held that would pass its limit stops before any of it is made,
// and a text only compared is never held, so --check takes any depth.
TEST(SessionReformatText, ANewTextPastItsLimitStopsAtOnceAndAComparisonHoldsNone) {
  const struct {
    std::size_t depth;
    bool fits;
  } cases[] = {{0, true}, {1000, true}, {2300, true}, {2400, false}, {20000, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.depth);
    const std::string program = NestedIfs(c.depth);
    ReformatEngine engine;
    rules::IndentState read_state;
    const files::LineEnd end = ReadBytesInto(engine, program, files::LineEnds::kDos, read_state);
    const std::size_t size = engine.LaidOutSize(end);
    EXPECT_EQ(size <= HeldTextLimit(program.size()), c.fits) << size;

    rules::IndentState state;
    std::vector<std::string> compared_texts = {program};
    if (c.fits) {
      const ReformatResult kept = ReformatText(program, files::LineEnds::kDos, state);
      EXPECT_EQ(kept.text.size(), size) << "the size is found before the text is laid out";
      EXPECT_EQ(kept.changes, c.depth > 0);
      compared_texts.push_back(kept.text);
    } else {
      EXPECT_THROW(ReformatText(program, files::LineEnds::kDos, state), std::bad_alloc);
    }
    for (const std::string& bytes : compared_texts) {
      rules::IndentState compared_state;
      const ReformatResult compared =
          ReformatText(bytes, files::LineEnds::kDos, compared_state, rules::Dialect::kDbase, NewText::kComparedOnly);
      EXPECT_EQ(compared.text, "");
      EXPECT_EQ(compared.changes, bytes == program && c.depth > 0) << "compared with the text laid out";
    }
  }
}

}  // namespace
}  // namespace quorvane::session
