/*
 * Random texts go through ReformatText and through a whole in-memory run, and the two must agree:
 * the same bytes, or a stop on both sides. RunOver does the run over a single program, P.PRG, with
 * the other services faked, and turns an exit other than kExitFinished into nullopt, which the
 * test sets against result.stop.
 */
#include "session/reformat_text.h"

#include <gtest/gtest.h>

#include <random>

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

}  // namespace
}  // namespace quorvane::session
