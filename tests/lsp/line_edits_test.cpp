#include "lsp/line_edits.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "session/reformat_text.h"

namespace quorvane::lsp {
namespace {

// The edits applied to the document's text, from the last, so that the
// earlier ones' positions still hold.
std::string Applied(const Document& document, const std::vector<TextEdit>& edits) {
  std::string text = document.text();
  for (auto edit = edits.rbegin(); edit != edits.rend(); ++edit) {
    const std::size_t from = document.OffsetOf(edit->start, PositionEncoding::kUtf8);
    const std::size_t to = document.OffsetOf(edit->end, PositionEncoding::kUtf8);
    EXPECT_LE(from, to);
    text.replace(from, to - from, edit->new_text);
  }
  return text;
}

std::vector<std::string> ProgramLinesOf(std::string_view text) {
  const Document document{std::string(text), 0};
  std::vector<std::string> lines;
  for (const std::string_view line : ProgramLines(document)) lines.emplace_back(line);
  return lines;
}

// The line-end bytes of a text, in order.
std::string LineEndsOf(std::string_view text) {
  std::string ends;
  for (const char c : text) {
    if (c == '\r' || c == '\n') ends.push_back(c);
  }
  return ends;
}

// Applied to a document, the edits give each line what a run gives it,
// whatever line ends it has (which stay as they are, as each line that
// stays does); the edits come in order, apart, and put nothing of their own
// but blanks and "@".
TEST(LspLineEdits, GiveEachLineARunsStartAndTouchNothingElse) {
  std::mt19937 random(7);
  const std::string pieces[] = {"IF A", "ENDIF", "DO WHILE X", "ENDDO", "DO CASE", "CASE B", "ENDCASE",
                                "ELSE", "@1,2 SAY", "\t@", " @ 3,4", "* note", "", "  \t", "   x = 1",
                                "TEXT", "  kept", "ENDTEXT", "FOR I := 1 TO 3", "NEXT", "   ENDIF"};
  const std::string ends[] = {"\r\n", "\n", "\r"};
  for (const rules::Dialect dialect : {rules::Dialect::kDbase, rules::Dialect::kXbase}) {
    for (int i = 0; i < 400; ++i) {
      std::string text;
      const bool one_end = random() % 2 == 0;  // half the documents end every line alike
      const std::string& end = ends[random() % std::size(ends)];
      for (auto n = random() % 12; n > 0; --n) {
        text += pieces[random() % std::size(pieces)] + (one_end ? end : ends[random() % std::size(ends)]);
      }
      if (random() % 3 == 0) text += pieces[random() % std::size(pieces)];  // no last line end
      SCOPED_TRACE(::testing::PrintToString(text));
      const Document document(text, 1);
      const LineEditsResult result = FormattingEdits(document, dialect, PositionEncoding::kUtf16);
      rules::IndentState state;
      const session::ReformatResult run = session::ReformatText(text, files::LineEnds::kUnix, state, dialect);
      ASSERT_EQ(result.stop.has_value(), run.stop.has_value());
      if (run.stop) {
        EXPECT_EQ(result.stop->line_number, run.stop->line_number);
        continue;
      }
      const std::string applied = Applied(document, result.edits);
      // A run ends its last line, which may have had no end and now be empty.
      std::vector<std::string> lines = ProgramLinesOf(applied);
      const auto ends_a_line = [](const std::string& bytes) {
        return bytes.empty() || bytes.back() == '\n' || bytes.back() == '\r';
      };
      if (!ends_a_line(text) && ends_a_line(applied)) lines.emplace_back();
      EXPECT_EQ(lines, ProgramLinesOf(run.text));
      EXPECT_EQ(LineEndsOf(applied), LineEndsOf(text));
      std::size_t last_end = 0;
      for (std::size_t at = 0; at < result.edits.size(); ++at) {
        const TextEdit& edit = result.edits[at];
        const std::size_t from = document.OffsetOf(edit.start, PositionEncoding::kUtf16);
        const std::size_t to = document.OffsetOf(edit.end, PositionEncoding::kUtf16);
        if (at > 0) {
          EXPECT_LT(last_end, from) << "edits apart, in order";
        }
        last_end = to;
        // What an edit puts beyond the document's own bytes is blanks and "@".
        std::string put = edit.new_text;
        for (const char c : text.substr(from, to - from)) {
          if (c != ' ' && c != '\t' && c != '@') {
            const std::size_t found = put.find(c);
            ASSERT_NE(found, std::string::npos) << "an edit loses a byte of the text";
            put.erase(found, 1);
          }
        }
        EXPECT_EQ(put.find_first_not_of(" @"), std::string::npos);
      }
    }
  }
}

TextEdit Edit(std::size_t line, std::size_t start, std::size_t end_line, std::size_t end, std::string text) {
  return {{line, start}, {end_line, end}, std::move(text)};
}
TextEdit Edit(std::size_t line, std::size_t start, std::size_t end, std::string text) {
  return Edit(line, start, line, end, std::move(text));
}

TEST(LspLineEdits, EditOnlyTheStartsThatDifferOneEditARunOfLines) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<TextEdit> edits;
  };
  const Case cases[] = {
      {"already right", "IF A\r\n   X\r\nENDIF\r\n", {}},
      {"two lines in a row: one edit, the text between put back", "IF A\n X\n  ENDIF\n",
       {Edit(1, 1, 2, 2, "  X\n")}},
      {"a tab", "IF A\n\tX\nENDIF", {Edit(1, 0, 1, "   ")}},
      {"only the differing blanks", "IF A\nIF B\n     X\nENDIF\nENDIF",
       {Edit(1, 0, 3, 0, "   IF B\n      X\n   ")}},
      {"a line that stays ends the run", "@1,1 SAY\nIF A\n@\nENDIF",
       {Edit(0, 1, 1, " "), Edit(2, 0, 1, "   @ ")}},
      {"an @ with its blank", "IF A\n   @ 1,1\nENDIF", {}},
      {"an empty line in a block", "IF A\n\nENDIF\n", {Edit(1, 0, 0, "   ")}},
      {"blanks alone at depth 0", "  \t\nX", {Edit(0, 0, 3, "")}},
      // What follows the last line end is no line of a run's.
      {"the empty line after the last end", "IF A\nX\n", {Edit(1, 0, 0, "   ")}},
      {"a NUL within the line stays", std::string("IF A\nX\0Y\nENDIF", 14), {Edit(1, 0, 0, "   ")}},
      {"a NUL among the blanks goes with them", std::string("IF A\n\0X\nENDIF", 13), {Edit(1, 0, 1, "   ")}},
      // A run reads nothing after a Ctrl-Z: the lines from there are left as they are.
      {"a Ctrl-Z", "IF A\nX\x1A\n  Y\nIF B", {Edit(1, 0, 0, "   ")}},
      // The Ctrl-Z ends the blanks a run takes off: it and what follows stay.
      {"a Ctrl-Z after blanks", "IF A\n \x1A  Y\nENDIF", {Edit(1, 1, 1, "  ")}},
      {"a Ctrl-Z first: no line of a run", "IF A\n\x1A\nENDIF", {}},
      {"TEXT lines kept", "IF A\nTEXT\n kept\nENDTEXT\nENDIF", {Edit(1, 0, 0, "   "), Edit(3, 0, 0, "   ")}},
      {"CR LF ends alone: runs across them", "IF A\r\nX\r\nY\r\nENDIF\r\n", {Edit(1, 0, 2, 0, "   X\r\n   ")}},
      {"CR LF among LF ends: no run across a CR", "IF A\r\nX\r\nY\nZ\nENDIF\n",
       {Edit(1, 0, 0, "   "), Edit(2, 0, 3, 0, "   Y\n   ")}},
      // With no LF at all the editor ends its lines at each CR too.
      {"lone CRs alone", "IF x\r? 1\r@1,1 SAY \"a\"\rENDIF\r", {Edit(1, 0, 0, "   "), Edit(2, 0, 1, "   @ ")}},
      // Among LF ends a lone CR is a byte of the editor's line: a run's
      // line that begins after it is edited there.
      {"a lone CR within an editor's line", "IF x\n? \"a\"\r? \"b\"\n? \"c\"\nENDIF\n",
       {Edit(1, 0, 0, "   "), Edit(1, 6, 2, 0, "   ? \"b\"\n   ")}},
      {"a lone CR after the blanks", "IF x\n  \r  ? 1\nENDIF\n", {Edit(1, 2, 2, " "), Edit(1, 5, 5, " ")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const LineEditsResult result = FormattingEdits(Document(c.text, 1), rules::Dialect::kDbase, PositionEncoding::kUtf16);
    ASSERT_FALSE(result.stop.has_value());
    EXPECT_EQ(result.edits, c.edits);
  }
}

// After a lone CR within an editor's line, characters count from that
// line's start, in the encoding agreed.
TEST(LspLineEdits, CountCharactersFromTheEditorsLineStart) {
  const Document document("IF x\n? \"\xC3\xA9\"\r? 1\nENDIF\n", 1);  // ? "é" CR ? 1
  EXPECT_EQ(FormattingEdits(document, rules::Dialect::kDbase, PositionEncoding::kUtf16).edits,
            (std::vector<TextEdit>{Edit(1, 0, 0, "   "), Edit(1, 6, 6, "   ")}));
  EXPECT_EQ(FormattingEdits(document, rules::Dialect::kDbase, PositionEncoding::kUtf8).edits,
            (std::vector<TextEdit>{Edit(1, 0, 0, "   "), Edit(1, 7, 7, "   ")}));
}

// A range gets the edits of its own lines, their depth found from the
// whole document; lines outside the document are clamped away.
TEST(LspLineEdits, KeepARangeToItsLines) {
  const Document document("IF A\nX\nIF B\nY\nENDIF\nENDIF\n", 1);
  const auto edits = [&](std::size_t first, std::size_t last) {
    return FormattingEdits(document, rules::Dialect::kDbase, PositionEncoding::kUtf16, first, last).edits;
  };
  EXPECT_EQ(edits(2, 3), (std::vector<TextEdit>{Edit(2, 0, 3, 0, "   IF B\n      ")}));
  EXPECT_EQ(edits(5, 99), std::vector<TextEdit>{});
  EXPECT_EQ(edits(40, 99), std::vector<TextEdit>{});
  EXPECT_EQ(FormattingEdits(Document("", 1), rules::Dialect::kDbase, PositionEncoding::kUtf16).edits,
            std::vector<TextEdit>{});
}

TEST(LspLineEdits, GiveNoEditsWhereTheProgramStops) {
  const Document document("IF A\nX\nENDIF\nENDDO\n", 1);
  const LineEditsResult result = FormattingEdits(document, rules::Dialect::kDbase, PositionEncoding::kUtf16);
  EXPECT_TRUE(result.edits.empty());
  ASSERT_TRUE(result.stop.has_value());
  EXPECT_EQ(result.stop->line_number, 4u);
  EXPECT_EQ(result.stop->explanation, "ENDDO closes a block that is not open");
  EXPECT_EQ(FindStop(document, rules::Dialect::kDbase)->line_number, 4u);
  EXPECT_FALSE(FindStop(Document("IF A\nENDIF", 1), rules::Dialect::kDbase).has_value());
}

}  // namespace
}  // namespace quorvane::lsp
