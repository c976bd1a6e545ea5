// Each key of the style on small programs in both dialects, through the
// engine a run uses: what it writes, and that a second pass over that
// changes nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "format/style.h"
#include "rules/dbase_rules.h"
#include "session/reformat_text.h"

namespace quorvane::format {
namespace {

using rules::Dialect;

// The lines, each ended by `end`.
std::string Program(const std::vector<std::string>& lines, const char* end = "\r\n") {
  // The last line gets an end too, so an expected text built here matches only output that ends
  // its last line.
  std::string bytes;
  for (const std::string& line : lines) bytes.append(line).append(end);
  return bytes;
}

// The setter is a plain function pointer, so a lambda passed here must capture nothing. It runs on
// top of the dialect's defaults, which leaves each case differing from them only in the keys it
// names.
Style With(Dialect dialect, void (*set)(Style&)) {
  Style style = DefaultStyle(dialect);
  set(style);
  return style;
}

struct Case {
  const char* what;
  Style style;
  std::vector<std::string> input;
  std::vector<std::string> expected;
  // Last in the struct so that a row can leave it out; the LF cases pass it as a fifth value.
  const char* end = "\r\n";  // of every line, in and out
};

// Each call starts from a new IndentState, so blocks left open by one program cannot shift the
// next. The explanation is read only when the expectation fails, which is just when stop holds a
// value. The failure does not end the test, and the text is returned either way.
std::string Reformatted(const std::string& bytes, const Style& style) {
  rules::IndentState state;
  const session::ReformatResult result = session::ReformatText(bytes, style, state);
  EXPECT_FALSE(result.stop.has_value()) << result.stop->explanation;
  return result.text;
}

// The second pass runs on the actual first output, not on the expected lines, so it tells whether
// the style is stable even when the first comparison has failed.
void Verify(const Case& c) {
  SCOPED_TRACE(c.what);
  const std::string first = Reformatted(Program(c.input, c.end), c.style);
  EXPECT_EQ(first, Program(c.expected, c.end));
  EXPECT_EQ(Reformatted(first, c.style), first) << "a second pass changes nothing";
}

// A line's old leading blanks are replaced, not added to: "   @1,2 SAY x" inside one IF becomes a
// single tab, and the blank after "@" is put in on top of that. With a tab unit the width plays no
// part: 5 still gives one tab a level.
TEST(FormatStyle, TheUnitIsBlanksOrATabALevel) {
  const Case cases[] = {
      {"two blanks, dBASE", With(Dialect::kDbase, [](Style& s) { s.unit.width = 2; }),
       {"IF a", "DO WHILE b", "x", "ENDDO", "ENDIF"}, {"IF a", "  DO WHILE b", "    x", "  ENDDO", "ENDIF"}},
      {"one blank", With(Dialect::kDbase, [](Style& s) { s.unit.width = 1; }), {"IF a", "x", "ENDIF"},
       {"IF a", " x", "ENDIF"}},
      {"eight blanks, xBase", With(Dialect::kXbase, [](Style& s) { s.unit.width = 8; }),
       {"FUNCTION f()", "IF a", "x", "ENDIF", "RETURN 1"},
       {"FUNCTION f()", "        IF a", "                x", "        ENDIF", "        RETURN 1"}},
      {"a tab, dBASE, the @ blank after it", With(Dialect::kDbase, [](Style& s) { s.unit.kind = IndentKind::kTab; }),
       {"IF a", "   @1,2 SAY x", "IF b", "y", "ENDIF", "ENDIF"},
       {"IF a", "\t@ 1,2 SAY x", "\tIF b", "\t\ty", "\tENDIF", "ENDIF"}},
      {"a tab, xBase, whatever the width says",
       With(Dialect::kXbase, [](Style& s) { s.unit = {IndentKind::kTab, 5}; }),
       {"PROCEDURE p", "WHILE a", "x", "ENDDO"}, {"PROCEDURE p", "\tWHILE a", "\t\tx", "\tENDDO"}},
  };
  for (const Case& c : cases) Verify(c);
}

TEST(FormatStyle, CaseArmsAtTheColumnOfTheirDoCase) {
  // The dialect goes to With as an argument rather than into the inner lambda, which has to stay
  // free of captures to become a function pointer.
  const auto flat_case = [](Dialect dialect) {
    return With(dialect, [](Style& s) { s.case_indent = false; });
  };
  // Without case_indent a CASE line drops to its DO CASE, and the lines of the arm lose that one
  // unit with it. In the nested row the outer DO CASE is at 3 blanks, the inner one and its CASE
  // at 6, and x at 9. A comment ahead of the first CASE is in no arm yet, so nothing is taken off
  // its one level. OTHERWISE moves only when it stands directly in an arm: inside IF b it is an
  // ordinary line at 6 blanks.
  const Case cases[] = {
      {"dBASE", flat_case(Dialect::kDbase), {"DO CASE", "CASE a", "x", "CASE b", "y", "ENDCASE", "z"},
       {"DO CASE", "CASE a", "   x", "CASE b", "   y", "ENDCASE", "z"}},
      {"dBASE, nested in an arm and in a loop", flat_case(Dialect::kDbase),
       {"DO WHILE .T.", "DO CASE", "CASE a", "DO CASE", "CASE b", "x", "ENDCASE", "ENDCASE", "ENDDO"},
       {"DO WHILE .T.", "   DO CASE", "   CASE a", "      DO CASE", "      CASE b", "         x", "      ENDCASE",
        "   ENDCASE", "ENDDO"}},
      {"dBASE, a comment before the first CASE stays one level in", flat_case(Dialect::kDbase),
       {"DO CASE", "* pick", "CASE a", "x", "ENDCASE"}, {"DO CASE", "   * pick", "CASE a", "   x", "ENDCASE"}},
      {"dBASE, one unit in by default", DefaultStyle(Dialect::kDbase), {"DO CASE", "CASE a", "x", "ENDCASE"},
       {"DO CASE", "   CASE a", "      x", "ENDCASE"}},
      {"dBASE, OTHERWISE with the CASE lines, its lines one unit in", flat_case(Dialect::kDbase),
       {"DO CASE", "CASE a", "x", "otherwise && rest", "y", "ENDCASE"},
       {"DO CASE", "CASE a", "   x", "otherwise && rest", "   y", "ENDCASE"}},
      {"dBASE, OTHERWISE nested in a loop and in an arm", flat_case(Dialect::kDbase),
       {"DO WHILE .T.", "DO CASE", "CASE a", "DO CASE", "CASE b", "x", "OTHERWISE", "y", "ENDCASE", "OTHERWISE",
        "z", "ENDCASE", "ENDDO"},
       {"DO WHILE .T.", "   DO CASE", "   CASE a", "      DO CASE", "      CASE b", "         x", "      OTHERWISE",
        "         y", "      ENDCASE", "   OTHERWISE", "      z", "   ENDCASE", "ENDDO"}},
      {"dBASE, a word that only begins OTHERWISE, or one inside an IF, is a line of the arm",
       flat_case(Dialect::kDbase),
       {"DO CASE", "CASE a", "OTHERWISE_N = 1", "IF b", "OTHERWISE", "ENDIF", "ENDCASE"},
       {"DO CASE", "CASE a", "   OTHERWISE_N = 1", "   IF b", "      OTHERWISE", "   ENDIF", "ENDCASE"}},
      {"dBASE, OTHERWISE stays with the arm's lines by default", DefaultStyle(Dialect::kDbase),
       {"DO CASE", "CASE a", "x", "OTHERWISE", "y", "ENDCASE"},
       {"DO CASE", "   CASE a", "      x", "      OTHERWISE", "      y", "ENDCASE"}},
      {"xBase, OTHERWISE too", flat_case(Dialect::kXbase),
       {"FUNCTION f()", "DO CASE", "CASE a", "x", "OTHERWISE", "y", "ENDCASE", "RETURN 1"},
       {"FUNCTION f()", "   DO CASE", "   CASE a", "      x", "   OTHERWISE", "      y", "   ENDCASE",
        "   RETURN 1"}},
      {"xBase, SWITCH", flat_case(Dialect::kXbase),
       {"SWITCH n", "CASE 1", "x", "OTHERWISE", "y", "ENDSWITCH"},
       {"SWITCH n", "CASE 1", "   x", "OTHERWISE", "   y", "ENDSWITCH"}},
  };
  for (const Case& c : cases) Verify(c);
}

TEST(FormatStyle, RoutineBodiesIndentedFlatOrAtAnOffsetOfTheirOwn) {
  // The empty line after RETURN still belongs to f's body, since only the next PROCEDURE line ends
  // it. It therefore shows the bare body prefix: three blanks by default, nothing when flat, one
  // tab or four blanks with an offset.
  const std::vector<std::string> program = {"FUNCTION f(a)", "LOCAL x", "IF a", "x := 1", "ENDIF", "RETURN x",
                                            "", "PROCEDURE p", "? 1"};
  // Flat takes away the routine's own level and no other. Code before the first routine has no
  // such level, so x under IF keeps its 3 blanks, and in dBASE a PROCEDURE line opens none, so the
  // result there is the default one.
  const Case cases[] = {
      {"indented, the default", DefaultStyle(Dialect::kXbase), program,
       {"FUNCTION f(a)", "   LOCAL x", "   IF a", "      x := 1", "   ENDIF", "   RETURN x", "   ", "PROCEDURE p",
        "   ? 1"}},
      {"flat", With(Dialect::kXbase, [](Style& s) { s.routine_body = RoutineBody::kFlat; }), program,
       {"FUNCTION f(a)", "LOCAL x", "IF a", "   x := 1", "ENDIF", "RETURN x", "", "PROCEDURE p", "? 1"}},
      {"one tab, then two blanks a block", With(Dialect::kXbase, [](Style& s) {
         // The offset stands in for the routine's level only; blocks within it still count in
         // units. So x := 1 inside the IF gets one tab and then 2 blanks.
         s.unit.width = 2;
         s.routine_body = RoutineBody::kOffset;
         s.routine_offset = {IndentKind::kTab, 8};
       }),
       program,
       {"FUNCTION f(a)", "\tLOCAL x", "\tIF a", "\t  x := 1", "\tENDIF", "\tRETURN x", "\t", "PROCEDURE p",
        "\t? 1"}},
      {"four blanks, then three a block", With(Dialect::kXbase, [](Style& s) {
         // The unit stays at its default of 3 blanks, which puts x := 1 at 4 + 3 = 7.
         s.routine_body = RoutineBody::kOffset;
         s.routine_offset = {IndentKind::kBlanks, 4};
       }),
       program,
       {"FUNCTION f(a)", "    LOCAL x", "    IF a", "       x := 1", "    ENDIF", "    RETURN x", "    ",
        "PROCEDURE p", "    ? 1"}},
      {"flat, the main program's code before the first routine stays", 
       With(Dialect::kXbase, [](Style& s) { s.routine_body = RoutineBody::kFlat; }),
       {"IF a", "x", "ENDIF", "FUNCTION f()", "RETURN 1"}, {"IF a", "   x", "ENDIF", "FUNCTION f()", "RETURN 1"}},
      {"flat, a continuation line one unit deeper than its statement",
       With(Dialect::kXbase, [](Style& s) { s.routine_body = RoutineBody::kFlat; }),
       {"FUNCTION f()", "x := a + ;", "b", "RETURN x"}, {"FUNCTION f()", "x := a + ;", "   b", "RETURN x"}},
      {"dBASE has no routine blocks", With(Dialect::kDbase, [](Style& s) { s.routine_body = RoutineBody::kFlat; }),
       {"PROCEDURE p", "IF a", "x", "ENDIF"}, {"PROCEDURE p", "IF a", "   x", "ENDIF"}},
  };
  for (const Case& c : cases) Verify(c);
}

TEST(FormatStyle, TrailingBlanksOfALineThatHoldsOnlyItsPrefix) {
  const auto trimmed = [](Dialect dialect) {
    return With(dialect, [](Style& s) { s.trim_trailing_whitespace = true; });
  };
  // Trimming concerns the blanks the layout itself would write on a line with nothing after them.
  // A lone "@" goes without the added blank, but "@ " keeps the one it came with, as that belongs
  // to the text. Lines inside a kept TEXT block are not laid out at all, so their blanks survive
  // trimming.
  const Case cases[] = {
      {"dBASE, kept by default", DefaultStyle(Dialect::kDbase), {"IF a", "", "  \t", "x", "ENDIF"},
       {"IF a", "   ", "   ", "   x", "ENDIF"}},
      {"dBASE, trimmed", trimmed(Dialect::kDbase), {"IF a", "", "  \t", "x", "ENDIF"},
       {"IF a", "", "", "   x", "ENDIF"}},
      {"xBase, trimmed, a lone @ without the blank after it", trimmed(Dialect::kXbase),
       {"IF a", "  ", "@", "@1,1 SAY x", "@ ", "ENDIF"}, {"IF a", "", "   @", "   @ 1,1 SAY x", "   @ ", "ENDIF"}},
      {"dBASE, a lone @ with its blank by default", DefaultStyle(Dialect::kDbase), {"IF a", "@", "ENDIF"},
       {"IF a", "   @ ", "ENDIF"}},
      {"xBase, the lines of a kept TEXT block stay as they are", trimmed(Dialect::kXbase),
       {"IF a", "TEXT", "  ", "ENDTEXT", "ENDIF"}, {"IF a", "   TEXT", "  ", "   ENDTEXT", "ENDIF"}},
  };
  for (const Case& c : cases) Verify(c);
}

TEST(FormatStyle, LineEndsCrLfOrTheProgramsOwn) {
  // kLf widens what is read as a line end and does not convert: the same style must give LF back
  // for LF input and CR LF back for CR LF input.
  const Style lf = With(Dialect::kDbase, [](Style& s) { s.end_of_line = LineEndStyle::kLf; });
  Verify({"LF lines read one by one and kept LF", lf, {"IF a", "x", "ENDIF"}, {"IF a", "   x", "ENDIF"}, "\n"});
  Verify({"CR LF kept under LF too", lf, {"IF a", "x", "ENDIF"}, {"IF a", "   x", "ENDIF"}, "\r\n"});
  Verify({"xBase", With(Dialect::kXbase, [](Style& s) { s.end_of_line = LineEndStyle::kLf; }),
          {"IF a", "x", "ENDIF"}, {"IF a", "   x", "ENDIF"}, "\n"});
  // Under CR LF an LF-only program is one line, as a run reads it.
  rules::IndentState state;
  // Calls ReformatText directly because Reformatted hands back only the text, and the flag is what
  // counts here.
  const session::ReformatResult crlf = session::ReformatText("IF a\nx\nENDIF\n", DefaultStyle(Dialect::kDbase), state);
  EXPECT_TRUE(crlf.read_as_one_line);
}

TEST(FormatStyle, CommentLinesInColumnOneKeptThere) {
  const auto kept = [](Dialect dialect) {
    return With(dialect, [](Style& s) { s.comment_column = CommentColumn::kKeep; });
  };
  const Case cases[] = {
      {"dBASE", kept(Dialect::kDbase), {"IF a", "* one", "  * two", "&& three", "NOTE four", "NOTES = 1", "ENDIF"},
       {"IF a", "* one", "   * two", "&& three", "NOTE four", "   NOTES = 1", "ENDIF"}},
      {"dBASE, with the code by default", DefaultStyle(Dialect::kDbase), {"IF a", "* one", "ENDIF"},
       {"IF a", "   * one", "ENDIF"}},
      {"xBase, every kind of comment", kept(Dialect::kXbase),
       {"FUNCTION f()", "// one", "&& two", "* three", "/* four", "five", "*/", "\t// six", "x := 1 // seven",
        "RETURN x"},
       {"FUNCTION f()", "// one", "&& two", "* three", "/* four", "five", "*/", "   // six", "   x := 1 // seven",
        "   RETURN x"}},
      {"xBase, code after a comment's end moves", kept(Dialect::kXbase), {"IF a", "/* one", "*/ x := 1", "ENDIF"},
       {"IF a", "/* one", "   */ x := 1", "ENDIF"}},
      {"xBase, code after a one-line comment moves", kept(Dialect::kXbase), {"IF a", "/* one */ x := 1", "ENDIF"},
       {"IF a", "   /* one */ x := 1", "ENDIF"}},
  };
  for (const Case& c : cases) Verify(c);
}

TEST(FormatStyle, PreprocessorLinesAtColumnOneOrAsWritten) {
  const Style kept = With(Dialect::kXbase, [](Style& s) { s.preprocessor = Preprocessor::kKeep; });
  // A directive opens no level, so "? 1" between #ifdef and #endif stays at the body's 3 blanks.
  // Under kKeep the continuation line of a #define is left as written along with it. In dBASE "#x"
  // is an ordinary line and is indented whatever the key says.
  const Case cases[] = {
      {"at column 1 by default", DefaultStyle(Dialect::kXbase), {"FUNCTION f()", "  #ifdef X", "? 1", "  #endif"},
       {"FUNCTION f()", "#ifdef X", "   ? 1", "#endif"}},
      {"as written", kept, {"FUNCTION f()", "  #ifdef X", "? 1", "\t#endif", "#define Y ;", "       2", "RETURN 1"},
       {"FUNCTION f()", "  #ifdef X", "   ? 1", "\t#endif", "#define Y ;", "       2", "   RETURN 1"}},
      {"dBASE reads no directives", With(Dialect::kDbase, [](Style& s) { s.preprocessor = Preprocessor::kKeep; }),
       {"IF a", "  #x", "ENDIF"}, {"IF a", "   #x", "ENDIF"}},
  };
  for (const Case& c : cases) Verify(c);
}

TEST(FormatStyle, ContinuationLinesOneUnitDeeperOrAtTheirOffset) {
  const Style kept = With(Dialect::kXbase, [](Style& s) { s.continuation = Continuation::kKeep; });
  // Under kKeep a continuation line moves by as much as its statement does. With x written at 0
  // and b at 9, x goes to 3 and b to 12. With tabs, x is at 8 and b at 18, an offset of 10, so b
  // lands at 3 + 10 = 13. An offset below zero counts as zero: b at 2 under x at 6 ends at 3,
  // level with x, which a second pass then leaves alone.
  const Case cases[] = {
      {"one unit deeper by default", DefaultStyle(Dialect::kXbase),
       {"FUNCTION f()", "x := Foo( a, ;", "         b, ;", "         c )", "RETURN x"},
       {"FUNCTION f()", "   x := Foo( a, ;", "      b, ;", "      c )", "   RETURN x"}},
      {"the offset from the statement kept", kept,
       {"FUNCTION f()", "x := Foo( a, ;", "         b, ;", "         c )", "RETURN x"},
       {"FUNCTION f()", "   x := Foo( a, ;", "            b, ;", "            c )", "   RETURN x"}},
      {"a tab counts to the next eighth column", kept, {"IF a", "\tx := a + ;", "\t\t  b", "ENDIF"},
       {"IF a", "   x := a + ;", "             b", "ENDIF"}},
      {"a line written left of its statement goes under it", kept, {"IF a", "      x := a + ;", "  b", "ENDIF"},
       {"IF a", "   x := a + ;", "   b", "ENDIF"}},
      {"a keyword line continued", kept, {"IF a .AND. ;", "     b", "x", "ENDIF"},
       {"IF a .AND. ;", "     b", "   x", "ENDIF"}},
      // Comment lines are no statement a continuation line counts from.
      {"after comments", With(Dialect::kXbase, [](Style& s) {
         s.continuation = Continuation::kKeep;
         // Keeping comments in place as well puts "* three" in column one between two statements;
         // y and its continuation line still go to 3.
         s.comment_column = CommentColumn::kKeep;
       }),
       {"IF a", "  * one", "/* two */ x := 1 + ;", "  2", "* three", "y := 1 + ;", "2", "ENDIF"},
       {"IF a", "   * one", "   /* two */ x := 1 + ;", "     2", "* three", "   y := 1 + ;", "   2", "ENDIF"}},
  };
  for (const Case& c : cases) Verify(c);
}

// Every key at once keeps every byte but a line's start, and what it writes
// is where a second pass leaves it.
TEST(FormatStyle, OnlyTheStartsChange) {
  Style style = DefaultStyle(Dialect::kXbase);
  style.unit = {IndentKind::kTab, 8};
  style.case_indent = false;
  style.routine_body = RoutineBody::kOffset;
  // Blanks behind a tab unit, the opposite of the tab offset tested above: a line one block deep
  // in the routine starts with a tab and then 2 blanks.
  style.routine_offset = {IndentKind::kBlanks, 2};
  style.trim_trailing_whitespace = true;
  // The FUNCTION line and the "a" line end in blanks on purpose. They must come through trimming
  // untouched, while the line of three blanks comes out empty.
  const std::string input = Program({"FUNCTION f( a )  ", "  LOCAL x := ;", "     a  ", "DO CASE", " CASE a == 1",
                                     "@1,1 SAY 'x'", "   ", "OTHERWISE", "#ifdef X", "? ''", "#endif", "ENDCASE",
                                     "RETURN x"});
  const std::string first = Reformatted(input, style);
  // Under a tab unit the routine's own offset follows the tabs of the blocks.
  EXPECT_EQ(first, Program({"FUNCTION f( a )  ", "  LOCAL x := ;", "\t  a  ", "  DO CASE", "  CASE a == 1",
                            "\t  @ 1,1 SAY 'x'", "", "  OTHERWISE", "#ifdef X", "\t  ? ''", "#endif", "  ENDCASE",
                            "  RETURN x"}));
  // The output now mixes tabs and blanks in its prefixes; the second pass has to read them off
  // completely, or they would pile up in front of the new ones.
  EXPECT_EQ(Reformatted(first, style), first);
}

}  // namespace
}  // namespace quorvane::format
