/*
 * Checks where and why the xBase layout gives up on a program whose blocks do not nest. Most tests
 * pass small programs to ExpectStops, which lays each one out afresh and compares the resulting
 * stop's line, keyword and explanation. The last test drives XbaseRules directly, line by line,
 * because it is about the state one object keeps after its first stop.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rules/xbase_rules.h"
#include "support/xbase_layout.h"
#include "support/depth_blanks.h"

namespace quorvane::rules {
namespace {

struct StopCase {
  std::vector<std::string> lines;
  // Counted from 1. For a block left open it is the line of the opening keyword; otherwise it is
  // the line of the keyword that does not fit.
  std::size_t line_number;
  const char* keyword;
  const char* explanation;
};

void ExpectStops(std::initializer_list<StopCase> cases) {
  for (const StopCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.lines));
    const testing::XbaseLayout layout = testing::LayOutXbase(c.lines);
    // Must be an ASSERT, since the lines below read through stop. It returns from this helper, so
    // the remaining cases of the same call are then not run.
    ASSERT_TRUE(layout.stop) << "no stop";
    EXPECT_EQ(layout.stop->line_number, c.line_number);
    EXPECT_EQ(layout.stop->keyword, c.keyword);
    EXPECT_EQ(layout.stop->explanation, c.explanation);
  }
}

// The innermost open block is the one named: ENDCASE under DO CASE and IF is said to close the IF.
// A routine does not count as an open block, so enddo inside FUNCTION Main() closes none.
TEST(XbaseStops, AClosingKeywordThatFitsNoOpenBlock) {
  ExpectStops({
      {{"DO WHILE a", "x", "ENDIF"}, 3, "ENDIF", "ENDIF closes the DO WHILE of line 1"},
      {{"ENDDO"}, 1, "ENDDO", "ENDDO closes no open block"},
      {{"FUNCTION Main()", "x", "enddo"}, 3, "ENDDO", "ENDDO closes no open block"},
      {{"END"}, 1, "END", "END closes no open block"},
      {{"PROCEDURE p", "END SEQUENCE"}, 2, "END", "END closes no open block"},
      {{"DO CASE", "CASE a", "IF b", "ENDCASE"}, 4, "ENDCASE", "ENDCASE closes the IF of line 3"},
      {{"FOR EACH x IN a", "ENDWHILE"}, 2, "ENDWHILE", "ENDWHILE closes the FOR EACH of line 1"},
      {{"PROCEDURE p", "IF a", "ENDPROC"}, 3, "ENDPROC", "ENDPROC closes the IF of line 2"},
      {{"IF a ; ENDDO"}, 1, "ENDDO", "ENDDO closes the IF of line 1"},
      {{"IF a", "NEXT"}, 2, "NEXT", "NEXT closes the IF of line 1"},
  });
}

// ENDD fits ENDDO and ENDDEFINE. With just an IF open neither has a block to close and the first,
// ENDDO, is named; with a DEFINE CLASS open around the IF, ENDDEFINE is named instead.
TEST(XbaseStops, ACutIsNamedByTheKeywordItCouldClose) {
  ExpectStops({
      {{"IF a", "ENDD"}, 2, "ENDDO", "ENDDO closes the IF of line 1"},
      {{"DEFINE CLASS x AS y", "IF a", "endd"}, 3, "ENDDEFINE", "ENDDEFINE closes the IF of line 2"},
      {{"WHILE a", "ENDI"}, 2, "ENDIF", "ENDIF closes the WHILE of line 1"},
      {{"CLASS TFoo", "IF a", "ENDC"}, 3, "ENDCLASS", "ENDCLASS closes the IF of line 2"},
      {{"IF a", "ENDF"}, 2, "ENDFOR", "ENDFOR closes the IF of line 1"},
  });
}

TEST(XbaseStops, ADividingKeywordOutsideItsBlock) {
  ExpectStops({
      {{"ELSE"}, 1, "ELSE", "ELSE is in no open block"},
      {{"WHILE a", "ELSE"}, 2, "ELSE", "ELSE is inside the WHILE of line 1, not an IF"},
      {{"DO CASE", "CASE a", "ELSE", "ENDCASE"}, 3, "ELSE",
       "ELSE is inside the DO CASE of line 1, not an IF"},
      {{"IF a", "CASE b"}, 2, "CASE", "CASE is inside the IF of line 1, not a DO CASE or SWITCH"},
      {{"FUNCTION f", "OTHERWISE"}, 2, "OTHERWISE", "OTHERWISE is in no open block"},
      {{"TRY", "RECOVER"}, 2, "RECOVER", "RECOVER is inside the TRY of line 1, not a BEGIN SEQUENCE"},
      {{"BEGIN SEQUENCE", "CATCH"}, 2, "CATCH", "CATCH is inside the BEGIN SEQUENCE of line 1, not a TRY"},
      {{"IF a", "ELSEIF b", "FINALLY"}, 3, "FINALLY", "FINALLY is inside the IF of line 1, not a TRY"},
  });
}

// A routine may follow another without a closing keyword; what stops the layout is the block still
// open between them. A PROCEDURE inside a DEFINE CLASS is allowed, but a second DEFINE CLASS there
// is not, and the class is named rather than the procedure.
TEST(XbaseStops, ARoutineOrClassThatBeginsInsideABlock) {
  ExpectStops({
      {{"FUNCTION A()", "IF a", "FUNCTION B()"}, 3, "FUNCTION",
       "FUNCTION begins while the IF of line 2 is open"},
      {{"WHILE .T.", "STATIC FUNCTION f"}, 2, "STATIC FUNCTION",
       "STATIC FUNCTION begins while the WHILE of line 1 is open"},
      {{"IF a", "func f"}, 2, "FUNCTION", "FUNCTION begins while the IF of line 1 is open"},
      {{"DO CASE", "METHOD m"}, 2, "METHOD", "METHOD begins while the DO CASE of line 1 is open"},
      {{"IF a", "CLASS Foo"}, 2, "CLASS", "CLASS begins while the IF of line 1 is open"},
      {{"DEFINE CLASS a AS custom", "PROCEDURE p", "DEFINE CLASS b AS custom"}, 3, "DEFINE CLASS",
       "DEFINE CLASS begins while the DEFINE CLASS of line 1 is open"},
  });
}

// These stops can be known only once the input has ended. Routines are passed over: after DEFINE
// CLASS and PROCEDURE the class is named, and a commented-out enddo closes nothing.
TEST(XbaseStops, ABlockLeftOpenAtTheEnd) {
  ExpectStops({
      {{"FOR i := 1 TO 3", "x"}, 1, "FOR", "the FOR is still open at the end of the file"},
      {{"FUNCTION A()", "IF a", "FOR EACH x IN y", "NEXT", "RETURN"}, 2, "IF",
       "the IF is still open at the end of the file"},
      {{"CREATE CLASS TFoo", "METHOD New()"}, 1, "CREATE CLASS",
       "the CREATE CLASS is still open at the end of the file"},
      {{"DEFINE CLASS a AS custom", "PROCEDURE p", "x"}, 1, "DEFINE CLASS",
       "the DEFINE CLASS is still open at the end of the file"},
      {{"do while .t.", "/* enddo */"}, 1, "DO WHILE", "the DO WHILE is still open at the end of the file"},
      // Several left open: the innermost is named, at its own line.
      {{"WHILE a", "IF b", "FOR i := 1 TO 2", "x"}, 3, "FOR", "the FOR is still open at the end of the file"},
      {{"FUNCTION f", "DO CASE", "CASE a", "IF b", "ELSE", "BEGIN SEQUENCE"}, 6, "BEGIN SEQUENCE",
       "the BEGIN SEQUENCE is still open at the end of the file"},
      {{"IF a", "WHILE b", "ENDDO", "x"}, 1, "IF", "the IF is still open at the end of the file"},
  });
}

TEST(XbaseStops, LinesThatAreNoStatementsStillCount) {
  ExpectStops({
      {{"/* a", "b */", "x ;", "y", "#pragma BEGINDUMP", "z", "#pragma ENDDUMP", "TEXT", "ENDIF", "ENDTEXT", "ENDIF"},
       11, "ENDIF", "ENDIF closes no open block"},
  });
}

TEST(XbaseStops, AStopInALaterPreprocessorBranchCounts) {
  ExpectStops({
      {{"#ifdef A", "IF a", "#else", "ENDIF", "#endif"}, 4, "ENDIF", "ENDIF closes no open block"},
  });
}

TEST(XbaseStops, AfterAStopEveryCallSaysSo) {
  XbaseRules xbase;
  EXPECT_EQ(quorvane::testing::BlanksOf(xbase.Next("ENDIF")), XbaseRules::kStopped);
  EXPECT_EQ(quorvane::testing::BlanksOf(xbase.Next("x")), XbaseRules::kStopped);
  EXPECT_EQ(quorvane::testing::BlanksOf(xbase.Next("")), XbaseRules::kStopped);
  // Finish fails because of the earlier stop, although no block is open.
  EXPECT_FALSE(xbase.Finish());
  ASSERT_TRUE(xbase.stop());
  EXPECT_EQ(xbase.stop()->line_number, 1u) << "the first stop stands";
}

}  // namespace
}  // namespace quorvane::rules
