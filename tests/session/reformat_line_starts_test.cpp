#include "session/reformat_line_starts.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "rules/dbase_rules.h"
#include "session/reformat_text.h"

namespace quorvane::session {
namespace {

// A line as its start says a run writes it (the part before a Ctrl-Z, which ends the text).
std::string LaidOut(std::string_view line, const LineStart& start) {
  line = line.substr(0, line.find('\x1A'));
  if (start.kept) return std::string(line);
  std::string text(line.substr(rules::LeadingBlanks(line)));
  if (start.blank_after_at) text.insert(1, 1, ' ');
  return std::string(start.blanks, ' ') + text;
}

std::string Joined(const std::vector<std::string>& lines, std::string_view end) {
  std::string joined;
  for (const std::string& line : lines) joined += line + std::string(end);
  return joined;
}

// The starts are the engine's own layout, line for line: laid out over the
// lines given, they make exactly the text ReformatText gives of the same
// program, and they stop where it stops, in both dialects.
TEST(SessionReformatLineStarts, LayOutTheSameTextAsReformatText) {
  std::mt19937 random(19);
  const std::string pieces[] = {"IF A", "endif", "DO WHILE X", "ENDDO", "DO CASE", "CASE B", "ENDCASE",
                                "ELSE", "@1,2 SAY", "@", "  @ 3,4", "* note", "", "  \t", "x = 1",
                                "\tTEXT", "ENDTEXT", "FUNCTION F", "RETURN", "FOR I := 1 TO 3", "NEXT",
                                "#pragma BEGINDUMP", "  kept  ", "#pragma ENDDUMP", "   DO  WHILE .T."};
  for (const rules::Dialect dialect : {rules::Dialect::kDbase, rules::Dialect::kXbase}) {
    for (int i = 0; i < 400; ++i) {
      std::vector<std::string> lines;
      for (auto n = random() % 14; n > 0; --n) lines.push_back(pieces[random() % std::size(pieces)]);
      const std::string program = Joined(lines, "\n");
      SCOPED_TRACE(::testing::PrintToString(program) + (dialect == rules::Dialect::kXbase ? " xbase" : " dbase"));
      rules::IndentState text_state;
      const ReformatResult expected = ReformatText(program, files::LineEnds::kUnix, text_state, dialect);
      const std::vector<std::string_view> views(lines.begin(), lines.end());
      rules::IndentState state;
      const LineStartsResult starts = ReformatLineStarts(views, state, dialect);
      ASSERT_EQ(starts.stop.has_value(), expected.stop.has_value());
      if (expected.stop) {
        EXPECT_EQ(starts.stop->line_number, expected.stop->line_number);
        EXPECT_EQ(starts.stop->explanation, expected.stop->explanation);
        EXPECT_LE(starts.lines.size(), lines.size());
        continue;
      }
      ASSERT_EQ(starts.lines.size(), lines.size());
      std::vector<std::string> laid_out;
      for (std::size_t at = 0; at < lines.size(); ++at) laid_out.push_back(LaidOut(lines[at], starts.lines[at]));
      EXPECT_EQ(Joined(laid_out, "\n"), expected.text);
      EXPECT_EQ(state.CaseOpenFlag, text_state.CaseOpenFlag);
    }
  }
}

// The lines are taken as given: bytes that end a line in some file never
// join or split them, and a Ctrl-Z ends the text as in a run.
TEST(SessionReformatLineStarts, PairsWithTheLinesGiven) {
  struct Case {
    std::vector<std::string_view> lines;
    std::vector<LineStart> starts;
  };
  const Case cases[] = {
      {{}, {}},
      {{""}, {{0, false, false}}},
      {{"IF A", "\0X", "ENDIF"}, {{0, false, false}, {3, false, false}, {0, false, false}}},
      {{"IF A", "@1,1 SAY", "ENDIF", "\x1A", "IF B"}, {{0, false, false}, {3, true, false}, {0, false, false}}},
      {{"IF A", "  x\x1A IF B", "ENDIF"}, {{0, false, false}, {3, false, false}}},
      {{"IF A", "TEXT", "  kept", "ENDTEXT", "ENDIF"},
       {{0, false, false}, {3, false, false}, {0, false, true}, {3, false, false}, {0, false, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.lines));
    rules::IndentState state;
    const LineStartsResult result = ReformatLineStarts(c.lines, state);
    ASSERT_FALSE(result.stop.has_value());
    EXPECT_EQ(result.lines, c.starts);
  }
}

// On a stop, the lines the rules laid out before it keep their starts: those
// an editor may re-indent while the rest of the program is still unbalanced.
TEST(SessionReformatLineStarts, KeepTheStartsBeforeAStop) {
  struct Case {
    const char* what;
    rules::Dialect dialect;
    std::vector<std::string_view> lines;
    std::vector<LineStart> starts;
  };
  const Case cases[] = {
      {"a stray closer", rules::Dialect::kDbase, {"IF A", "X", "ENDIF", "ENDIF", "Y"},
       {{0, false, false}, {3, false, false}, {0, false, false}}},
      {"a block that closes another", rules::Dialect::kXbase, {"IF A", "X", "ENDDO", "Y"},
       {{0, false, false}, {3, false, false}}},
      {"a block left open at the end: every line", rules::Dialect::kXbase, {"FUNCTION F", "IF A", "@1,1 SAY X"},
       {{0, false, false}, {3, false, false}, {6, true, false}}},
      {"a TEXT block decided before the stop", rules::Dialect::kXbase, {"IF A", "TEXT", "ENDIF", "ENDTEXT", "ENDDO"},
       {{0, false, false}, {3, false, false}, {0, false, true}, {3, false, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rules::IndentState state;
    const LineStartsResult result = ReformatLineStarts(c.lines, state, c.dialect);
    ASSERT_TRUE(result.stop.has_value());
    EXPECT_EQ(result.lines, c.starts);
  }
}

}  // namespace
}  // namespace quorvane::session
