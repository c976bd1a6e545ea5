#include "session/reformat_engine.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "session/reformat_text.h"
#include "session/session_driver.h"
#include "support/memory_file_system.h"
#include "support/reference_reformat.h"
#include "support/session_fakes.h"
#include "support/temp_directory.h"

namespace quorvane::session {
namespace {

using quorvane::testing::DosText;
using rules::Dialect;

// What a run in `dialect` leaves of one program, or nothing when it stops.
std::optional<std::string> RunOver(const std::string& bytes, Dialect dialect) {
  // The file system and the fakes are new for each call, so no backup, signal state or transcript
  // carries over from one program to the next.
  quorvane::testing::MemoryFileSystem files;
  files.AddFile("P.PRG", bytes);
  quorvane::testing::FakeConsoleCheck console;
  quorvane::testing::ReportTranscript transcript;
  quorvane::testing::FakeTerminationSignals signals;
  quorvane::testing::RecordingScreens screens;
  SessionServices services{files, console, transcript, transcript, signals, screens};
  services.dialect = dialect;
  services.text_block_size = 64;  // lines across blocks, the TEXT ones too
  // Whatever ends the run early becomes the same empty result. The reason is lost here, which is
  // why the test of the stops reads it from ReformatText.
  if (RunSession(services) != kExitFinished) return std::nullopt;
  return files.Contents("P.PRG");
}

// The same result as RunOver, without files or blocks. ReformatText takes the indent state by
// reference, so each call starts with a new one.
std::optional<std::string> InMemory(const std::string& bytes, Dialect dialect) {
  rules::IndentState state;
  const ReformatResult result = ReformatText(bytes, files::LineEnds::kDos, state, dialect);
  if (result.stop) return std::nullopt;
  return result.text;
}

// The lines between TEXT and ENDTEXT are printed as they stand: under both
// dialects they keep their bytes (their leading blanks, an "@" without its
// blank) and open or close nothing; TEXT and ENDTEXT take the prefix.
TEST(SessionReformatEngine, TextBlocksKeepTheirBytesInBothDialects) {
  // In the first case the kept "IF you pay" opens nothing, so the one ENDIF returns to column 1.
  // Without an ENDTEXT the block is not kept at all: "@1,1" gains its blank and the line its
  // indent, which means the end must be looked for before the lines after TEXT are laid out.
  const struct {
    const char* what;
    std::string program;
    std::string expected;
  } cases[] = {
      {"a kept block inside an IF", DosText({"IF a", "TEXT", "  Dear @name,", "\tIF you pay", "ENDTEXT", "ENDIF"}),
       DosText({"IF a", "   TEXT", "  Dear @name,", "\tIF you pay", "   ENDTEXT", "ENDIF"})},
      {"a stray closer inside stops nothing", DosText({"text", "   ENDIF  ", "endtext", "x"}),
       DosText({"text", "   ENDIF  ", "endtext", "x"})},
      {"FoxPro's TEXT TO and a cut ENDT",
       DosText({"IF a", "  TEXT TO cVar NOSHOW", "    <b>", "  ENDT", "ENDIF"}),
       DosText({"IF a", "   TEXT TO cVar NOSHOW", "    <b>", "   ENDT", "ENDIF"})},
      {"no ENDTEXT: ordinary lines", DosText({"IF a", "TEXT", "  @1,1 SAY x", "ENDIF"}),
       DosText({"IF a", "   TEXT", "   @ 1,1 SAY x", "ENDIF"})},
      {"TEXT as a name is no block", DosText({"IF a", "TEXTO = 1", "  x", "ENDIF"}),
       DosText({"IF a", "   TEXTO = 1", "   x", "ENDIF"})},
  };
  for (const Dialect dialect : {Dialect::kDbase, Dialect::kXbase}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (dialect == Dialect::kXbase ? " (xbase)" : " (dbase)"));
      EXPECT_EQ(InMemory(c.program, dialect), c.expected);
      EXPECT_EQ(RunOver(c.program, dialect), c.expected);
      // Feeding the expected text back in shows that the layout is stable: blanks are replaced,
      // not added, and an "@" that has its blank gets no second one.
      EXPECT_EQ(InMemory(c.expected, dialect), c.expected) << "nothing moves a second time";
    }
  }
}

// Under xBase a TEXT line that continues a statement (after a ";") begins
// no block: the lines after it are laid out, up to the ENDTEXT and on, and
// an IF among them opens.
TEST(SessionReformatEngine, ATextAmongContinuationLinesBeginsNothing) {
  const struct {
    const char* what;
    std::string program;
    std::string expected;
  } cases[] = {
      {"continued onto the TEXT line", DosText({"x := a + ;", "TEXT", "IF a", "  @1,1 SAY y", "ENDTEXT", "ENDIF"}),
       DosText({"x := a + ;", "   TEXT", "IF a", "   @ 1,1 SAY y", "   ENDTEXT", "ENDIF"})},
      {"continued past it",
       DosText({"x := a + ;", "  b + ;", "TEXT + ;", "      c", "IF a", "  @1,1 SAY y", "ENDTEXT", "ENDIF"}),
       DosText({"x := a + ;", "   b + ;", "   TEXT + ;", "   c", "IF a", "   @ 1,1 SAY y", "   ENDTEXT", "ENDIF"})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(InMemory(c.program, Dialect::kXbase), c.expected);
    EXPECT_EQ(RunOver(c.program, Dialect::kXbase), c.expected);
  }
}

TEST(SessionReformatEngine, AStopNamesTheLineAndWhatTheRulesFound) {
  const struct {
    Dialect dialect;
    std::string program;
    std::size_t line;
    std::string explanation;
  } cases[] = {
      {Dialect::kDbase, DosText({"do while x", "y", "enddo", "endif"}), 4, "endif closes a block that is not open"},
      {Dialect::kXbase, DosText({"WHILE x", "  IF y", "  ENDDO"}), 3, "ENDDO closes the IF of line 2"},
      {Dialect::kXbase, DosText({"FOR i := 1 TO 3", "? i"}), 1, "the FOR is still open at the end of the file"},
      {Dialect::kXbase, DosText({"TEXT", "ENDIF", "ENDTEXT", "ENDIF"}), 4, "ENDIF closes no open block"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    rules::IndentState state;
    const ReformatResult result = ReformatText(c.program, files::LineEnds::kDos, state, c.dialect);
    ASSERT_TRUE(result.stop.has_value());
    EXPECT_EQ(result.stop->line_number, c.line);
    EXPECT_EQ(result.stop->explanation, c.explanation);
    EXPECT_EQ(RunOver(c.program, c.dialect), std::nullopt);
  }
}

// The engine, through a run of small blocks and through memory, gives what
// the plain model of the rules gives, for programs made of the pieces that
// decide: blocks, stray closers, TEXT and ENDTEXT in every order, "@" lines,
// blanks and tabs, the xBase forms.
TEST(SessionReformatEngine, GivesWhatThePlainModelOfTheRulesGives) {
  // A fixed seed gives the same programs from one run to the next, so a failure can be reproduced.
  std::mt19937 random(16);
  const std::string pieces[] = {
      "IF a",     "ENDIF",        "DO WHILE x", "ENDDO",   "DO CASE",  "CASE b",   "OTHERWISE", "ENDCASE",
      "ELSE",     "@1,2 SAY y",   "* note",     "",        "  \t",     "x = 1",    "TEXT",      "ENDTEXT",
      "  TEXT",   "\tkept  line", "TEXTO = 1",  "ENDT",    "FOR i := 1 TO 2", "NEXT", "WHILE .T.",
      "FUNCTION f()", "RETURN x", "/* a", "b */", "y := 1 ;", "#ifdef X", "#else", "#endif"};
  int checked = 0;
  for (int i = 0; i < 1500; ++i) {
    std::string program;
    // The length is drawn once, from 0 to 13 lines, so empty programs occur too.
    for (auto n = random() % 14; n > 0; --n) {
      program += std::string(random() % 3, ' ') + pieces[random() % std::size(pieces)] + "\r\n";
    }
    for (const Dialect dialect : {Dialect::kDbase, Dialect::kXbase}) {
      SCOPED_TRACE(::testing::PrintToString(program) + (dialect == Dialect::kXbase ? " xbase" : " dbase"));
      const quorvane::testing::ReferenceResult model = quorvane::testing::ReferenceReformat(program, dialect);
      const std::optional<std::string> memory = InMemory(program, dialect);
      // Whether the program stops has to agree before there is any text to compare.
      ASSERT_EQ(memory.has_value(), !model.stopped);
      if (memory) {
        ++checked;
        EXPECT_EQ(*memory, model.text);
      }
      // A run sets up a whole session, so only every fifth program goes through one, 300 in each
      // dialect. Comparing the optionals covers stops as well, since two empty results are equal.
      if (i % 5 == 0) {
        EXPECT_EQ(RunOver(program, dialect), memory) << "the run and memory agree";
      }
    }
  }
  // A random program often stops on a stray closer. If nearly all did, the loop would pass while
  // comparing hardly any text; this asks for more than 500 of the 3000 checks to reach that
  // comparison.
  EXPECT_GT(checked, 500) << "enough programs went through to compare their text";
}

}  // namespace
}  // namespace quorvane::session
