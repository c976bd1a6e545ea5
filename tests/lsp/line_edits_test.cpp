#include "lsp/line_edits.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "session/reformat_text.h"

namespace quorvane::lsp {
namespace {

std::vector<std::string> Applied(const Document& document, const std::vector<LineEdit>& edits) {
  std::vector<std::string> lines;
  for (const std::string_view line : document.Lines()) lines.emplace_back(line);
  // From the last, so the earlier ones' characters still hold.
  for (auto edit = edits.rbegin(); edit != edits.rend(); ++edit) {
    std::string& line = lines.at(edit->line);
    EXPECT_LE(edit->start_character, edit->end_character);
    EXPECT_LE(edit->end_character, line.size()) << "an edit reaches past its line's end";
    line.replace(edit->start_character, edit->end_character - edit->start_character, edit->new_text);
  }
  return lines;
}

std::vector<std::string> LinesOf(std::string_view text) {
  const Document document{std::string(text), 0};
  std::vector<std::string> lines;
  for (const std::string_view line : document.Lines()) lines.emplace_back(line);
  return lines;
}

// Applied to a document, the edits give each line what a run gives it,
// whatever line ends it has (which stay as they are); they touch only the
// start of a line, at most one edit a line, and none where a line stays.
TEST(LspLineEdits, GiveEachLineARunsStartAndTouchNothingElse) {
  std::mt19937 random(7);
  const std::string pieces[] = {"IF A", "ENDIF", "DO WHILE X", "ENDDO", "DO CASE", "CASE B", "ENDCASE",
                                "ELSE", "@1,2 SAY", "\t@", " @ 3,4", "* note", "", "  \t", "   x = 1",
                                "TEXT", "  kept", "ENDTEXT", "FOR I := 1 TO 3", "NEXT", "   ENDIF"};
  const std::string ends[] = {"\r\n", "\n", "\r"};
  for (const rules::Dialect dialect : {rules::Dialect::kDbase, rules::Dialect::kXbase}) {
    for (int i = 0; i < 400; ++i) {
      std::string text;
      for (auto n = random() % 12; n > 0; --n) {
        text += pieces[random() % std::size(pieces)] + ends[random() % std::size(ends)];
      }
      if (random() % 3 == 0) text += pieces[random() % std::size(pieces)];  // no last line end
      SCOPED_TRACE(::testing::PrintToString(text));
      const Document document(text, 1);
      const LineEditsResult result = FormattingEdits(document, dialect);
      rules::IndentState state;
      const session::ReformatResult run = session::ReformatText(text, files::LineEnds::kUnix, state, dialect);
      ASSERT_EQ(result.stop.has_value(), run.stop.has_value());
      if (run.stop) {
        EXPECT_EQ(result.stop->line_number, run.stop->line_number);
        continue;
      }
      std::vector<std::string> expected = LinesOf(run.text);
      expected.pop_back();  // after the line end a run writes after its last line
      std::vector<std::string> applied = Applied(document, result.edits);
      applied.resize(LinesRead(document));
      EXPECT_EQ(applied, expected);
      for (std::size_t at = 0; at < result.edits.size(); ++at) {
        const LineEdit& edit = result.edits[at];
        if (at > 0) {
          EXPECT_LT(result.edits[at - 1].line, edit.line) << "one edit a line, in order";
        }
        EXPECT_NE(applied[edit.line], document.Line(edit.line)) << "an edit of a line that stays";
        EXPECT_EQ(edit.new_text.find_first_not_of(" @"), std::string::npos);
      }
    }
  }
}

TEST(LspLineEdits, EditOnlyTheStartThatDiffers) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<LineEdit> edits;
  };
  const Case cases[] = {
      {"already right", "IF A\r\n   X\r\nENDIF\r\n", {}},
      {"blanks added and taken", "IF A\n X\n  ENDIF\n", {{1, 1, 1, "  "}, {2, 0, 2, ""}}},
      {"a tab", "IF A\n\tX\nENDIF", {{1, 0, 1, "   "}}},
      {"only the differing blanks", "IF A\nIF B\n     X\nENDIF\nENDIF",
       {{1, 0, 0, "   "}, {2, 5, 5, " "}, {3, 0, 0, "   "}}},
      {"the @ blank", "@1,1 SAY\nIF A\n@\nENDIF", {{0, 1, 1, " "}, {2, 0, 1, "   @ "}}},
      {"an @ with its blank", "IF A\n   @ 1,1\nENDIF", {}},
      {"an empty line in a block", "IF A\n\nENDIF\n", {{1, 0, 0, "   "}}},
      {"blanks alone at depth 0", "  \t\nX", {{0, 0, 3, ""}}},
      // What follows the last line end is no line of a run's.
      {"the empty line after the last end", "IF A\nX\n", {{1, 0, 0, "   "}}},
      {"a NUL within the line stays", std::string("IF A\nX\0Y\nENDIF", 14), {{1, 0, 0, "   "}}},
      {"a NUL among the blanks goes with them", std::string("IF A\n\0X\nENDIF", 13), {{1, 0, 1, "   "}}},
      // A run reads nothing after a Ctrl-Z: the lines from there are left as they are.
      {"a Ctrl-Z", "IF A\nX\x1A\n  Y\nIF B", {{1, 0, 0, "   "}}},
      {"TEXT lines kept", "IF A\nTEXT\n kept\nENDTEXT\nENDIF", {{1, 0, 0, "   "}, {3, 0, 0, "   "}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const LineEditsResult result = FormattingEdits(Document(c.text, 1), rules::Dialect::kDbase);
    ASSERT_FALSE(result.stop.has_value());
    EXPECT_EQ(result.edits, c.edits);
  }
}

// A range gets the edits of its own lines, their depth found from the
// whole document; lines outside the document are clamped away.
TEST(LspLineEdits, KeepARangeToItsLines) {
  const Document document("IF A\nX\nIF B\nY\nENDIF\nENDIF\n", 1);
  EXPECT_EQ(FormattingEdits(document, rules::Dialect::kDbase, 2, 3).edits,
            (std::vector<LineEdit>{{2, 0, 0, "   "}, {3, 0, 0, "      "}}));
  EXPECT_EQ(FormattingEdits(document, rules::Dialect::kDbase, 5, 99).edits, std::vector<LineEdit>{});
  EXPECT_EQ(FormattingEdits(document, rules::Dialect::kDbase, 40, 99).edits, std::vector<LineEdit>{});
  EXPECT_EQ(FormattingEdits(Document("", 1), rules::Dialect::kDbase).edits, std::vector<LineEdit>{});
}

TEST(LspLineEdits, GiveNoEditsWhereTheProgramStops) {
  const Document document("IF A\nX\nENDIF\nENDDO\n", 1);
  const LineEditsResult result = FormattingEdits(document, rules::Dialect::kDbase);
  EXPECT_TRUE(result.edits.empty());
  ASSERT_TRUE(result.stop.has_value());
  EXPECT_EQ(result.stop->line_number, 4u);
  EXPECT_EQ(result.stop->explanation, "ENDDO closes a block that is not open");
  EXPECT_EQ(FindStop(document, rules::Dialect::kDbase)->line_number, 4u);
  EXPECT_FALSE(FindStop(Document("IF A\nENDIF", 1), rules::Dialect::kDbase).has_value());
}

}  // namespace
}  // namespace quorvane::lsp
