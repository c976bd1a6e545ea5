// The blocks the rules see, gathered as the re-indent gives them each line:
// a small program per block kind, in both dialects.
#include "rules/block_outline.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "session/reformat_line_starts.h"

namespace quorvane::rules {
namespace {

// "block 0-1", "arm 2-3 /4" (closed by its own keyword at line 4), "routine 5-" (still open); from 0.
std::string Described(const OutlineSpan& span) {
  // Indexed by the number of the span's kind, so the order here must match the enum's, and a new
  // kind needs its word here too.
  static constexpr const char* kKinds[] = {"block", "arm", "routine", "class"};
  std::string text = std::string(kKinds[static_cast<int>(span.kind)]) + " " + std::to_string(span.first) + "-";
  // kOpen marks a missing line number in both fields: a span without an end stops at the bare
  // dash, and one that no keyword closed gets no slash.
  if (span.last != OutlineSpan::kOpen) text += std::to_string(span.last);
  if (span.closer != OutlineSpan::kOpen) text += " /" + std::to_string(span.closer);
  if (span.opened_at != span.first) text += " of " + std::to_string(span.opened_at);
  return text;
}

std::vector<std::string> OutlineOf(const std::vector<std::string_view>& lines, Dialect dialect) {
  BlockOutline outline;
  IndentState state;
  // The result is dropped on purpose of the comparison: the spans gathered up to a stop are still
  // described, in the order the outline holds them.
  session::ReformatLineStarts(lines, state, dialect, &outline);
  std::vector<std::string> described;
  for (const OutlineSpan& span : outline.spans()) described.push_back(Described(span));
  return described;
}

TEST(RulesBlockOutline, GathersTheBlocksTheRulesSee) {
  struct Case {
    const char* what;
    Dialect dialect;
    std::vector<std::string_view> lines;
    std::vector<std::string> spans;
  };
  // A span's last line is the one before whatever ends it. In the first case ELSE at 2 ends the IF
  // part at 1, with no closer, and ENDIF at 4 ends the ELSE part at 3. In the preprocessor case
  // the IF at 3 ends before #endif, and the IF at 1 is open again until ENDIF at 6. A block merely
  // left open ends with the file, but after a stop, as when ENDDO meets an open IF, the spans keep
  // no end at all.
  const Case cases[] = {
      {"IF, ELSE: a part each", Dialect::kXbase, {"IF a", "x", "else", "y", "ENDIF"},
       {"block 0-1", "block 2-3 /4 of 0"}},
      {"the same in dbase", Dialect::kDbase, {"IF a", "x", "else", "y", "ENDIF"},
       {"block 0-1", "block 2-3 /4 of 0"}},
      {"DO CASE: the arms inside it", Dialect::kXbase,
       {"DO CASE", "CASE a", "x", "OTHERWISE", "y", "ENDCASE"}, {"block 0-4 /5", "arm 1-2 of 0", "arm 3-4 of 0"}},
      {"dbase DO CASE: each CASE a block inside it", Dialect::kDbase,
       {"DO CASE", "CASE a", "x", "CASE b", "y", "ENDCASE"}, {"block 0-4 /5", "block 1-2", "block 3-4 of 1"}},
      {"an empty IF and a nested loop", Dialect::kXbase,
       {"DO WHILE .T.", "IF a", "ENDIF", "FOR i := 1 TO 3", "? i", "NEXT", "ENDDO"},
       {"block 0-5 /6", "block 1-1 /2", "block 3-4 /5"}},
      {"a class, its method after it, a function without an end", Dialect::kXbase,
       {"CLASS Foo", "METHOD New()", "ENDCLASS", "", "METHOD New() CLASS Foo", "RETURN Self", "FUNCTION Main",
        "FOR i := 1 TO 3", "? i", "NEXT", "RETURN"},
       {"class 0-1 /2", "routine 4-5", "routine 6-10", "block 7-8 /9"}},
      {"Visual FoxPro: routines inside the class, ENDPROC, ENDDEFINE", Dialect::kXbase,
       {"DEFINE CLASS Foo AS Custom", "PROCEDURE Init", "x = 1", "ENDPROC", "PROCEDURE Done", "y = 2", "ENDDEFINE"},
       {"class 0-5 /6", "routine 1-2 /3", "routine 4-5"}},
      {"dbase routines run to the next one", Dialect::kDbase,
       {"PROCEDURE A", "DO WHILE .T.", "x", "ENDDO", "PROC B", "RETURN"},
       {"routine 0-3", "block 1-2 /3", "routine 4-5"}},
      {"a TEXT block's lines are no keywords", Dialect::kXbase, {"IF a", "TEXT", "ENDIF", "ENDTEXT", "ENDIF"},
       {"block 0-3 /4"}},
      {"a block a preprocessor branch gives back", Dialect::kXbase,
       {"#ifdef A", "IF x", "#else", "IF y", "#endif", "z", "ENDIF"}, {"block 1-5 /6", "block 3-3"}},
      {"dbase: a block left open ends with the file", Dialect::kDbase, {"IF a", "x"}, {"block 0-1"}},
      {"a stop: what was open stays open", Dialect::kXbase, {"FUNCTION F", "IF a", "x", "ENDDO", "y"},
       {"routine 0-", "block 1-"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Whole lists are compared, so an extra, missing or reordered span fails as well.
    EXPECT_EQ(OutlineOf(c.lines, c.dialect), c.spans);
  }
}

// The keyword ClosingKeyword names closes the block its opener opens.
TEST(RulesBlockOutline, ClosingKeywordsCloseTheirBlocks) {
  const char* openers[] = {"DO WHILE .T.", "WHILE x",       "IF a",    "DO CASE", "SWITCH n",
                           "FOR i := 1 TO 2", "FOR EACH x IN a", "BEGIN SEQUENCE", "TRY", "WITH OBJECT o",
                           "SCAN",         "BEGIN TRANSACTION", "CLASS Foo", "CREATE CLASS Foo",
                           "DEFINE CLASS Foo AS Custom"};
  for (const char* opener : openers) {
    SCOPED_TRACE(opener);
    const KeywordMatch match = MatchKeyword(opener);
    // Guards the use of rows[0] below; a failure ends the whole test, and the openers after it are
    // not tried.
    ASSERT_GE(match.count, 1u);
    // A string of its own, because the lines below hold only a view of it and it must outlive the
    // re-indent.
    const std::string closer(ClosingKeyword(*match.rows[0]));
    ASSERT_FALSE(closer.empty());
    // Fresh for each opener, so that no block left open by one can affect the next.
    IndentState state;
    const std::vector<std::string_view> lines = {opener, "x", closer};
    // A closer of the wrong kind would stop the re-indent, as ENDDO does to an open IF in the
    // table above.
    EXPECT_FALSE(session::ReformatLineStarts(lines, state, Dialect::kXbase).stop.has_value()) << closer;
  }
  // A routine needs no closing keyword, since it can run to the next routine or the end of the
  // file, so the answer is empty text.
  EXPECT_EQ(ClosingKeyword(*MatchKeyword("FUNCTION F").rows[0]), "");
}

}  // namespace
}  // namespace quorvane::rules
