/*
 * Checks the dBASE indentation rules against exact expected text. Lines are joined, sent through
 * the session engine with an IndentState and split again, and a run that stops comes back as a
 * thrown Stopped, so an unexpected stop fails the test. VerifyIndent builds on that round trip for
 * block layouts. A test that passes its own state can run two texts one after the other and see
 * what the first leaves for the second. The string helpers are called directly, and the deep
 * nesting test asks for line starts without building the text.
 */
#include "rules/dbase_rules.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/ascii_case.h"
#include "session/reformat_line_starts.h"
#include "session/reformat_text.h"

namespace quorvane::rules {
namespace {

using ::testing::ElementsAreArray;
using LineTable = std::vector<std::string>;

// Where the run stopped, the keyword as the rules spell it.
struct Stopped {
  std::size_t line_number = 0;
  std::string keyword;
};

// Runs the lines through the engine a run uses, each ended by CR LF, and
// splits what it writes back into lines. A stop is thrown as a Stopped, so
// a test sees where and which.
LineTable Reformatted(const LineTable& lines, IndentState& state) {
  std::string bytes;
  for (const std::string& line : lines) bytes.append(line).append("\r\n");
  const session::ReformatResult result = session::ReformatText(bytes, files::LineEnds::kDos, state);
  if (result.stop) {
    std::string keyword = result.stop->keyword;
    // The expected keywords are written in capitals while the line itself may not be: "enddo" is
    // compared as ENDDO.
    for (char& c : keyword) c = platform::AsciiUpper(c);
    throw Stopped{result.stop->line_number, keyword};
  }
  LineTable out;
  for (std::size_t at = 0; at < result.text.size();) {
    // For "IF A", CR LF, "ENDIF", CR LF the first end is 4 and the next search starts at 6, past
    // both bytes of the line end; the loop finishes when it reaches the size, 13.
    const std::size_t end = result.text.find("\r\n", at);
    out.push_back(result.text.substr(at, end - at));
    at = end + 2;
  }
  return out;
}

// Starts from a fresh state, so a DO CASE left open by an earlier call cannot change the result.
LineTable Reformatted(const LineTable& lines) {
  IndentState state;
  return Reformatted(lines, state);
}

// The same lines with their indentation replaced by random blanks and tabs.
LineTable Scrambled(const LineTable& lines, unsigned seed) {
  // The same seed gives the same sequence, so a failure can be repeated from the seed in its
  // message.
  std::mt19937 random(seed);
  LineTable scrambled;
  for (const std::string& line : lines) {
    std::string mess;
    // Zero to eight characters, roughly a third of them tabs.
    for (auto n = random() % 9; n > 0; --n) mess.push_back(random() % 3 == 0 ? '\t' : ' ');
    // A line of blanks alone has no first text character, and the search returns npos. Taking the
    // smaller value turns that into the line's size, so substr yields an empty string instead of
    // throwing.
    const std::size_t text = std::min(line.find_first_not_of(' '), line.size());
    scrambled.push_back(mess + line.substr(text));
  }
  return scrambled;
}

// Three checks per layout: the expected lines come out of `input`, they stay
// as they are when indented again, and any other indentation gives them too.
void VerifyIndent(const LineTable& expected, const LineTable& input) {
  EXPECT_THAT(Reformatted(input), ElementsAreArray(expected)) << "from the given input";
  EXPECT_THAT(Reformatted(expected), ElementsAreArray(expected)) << "indented again";
  for (unsigned seed : {1u, 2u, 3u}) {
    EXPECT_THAT(Reformatted(Scrambled(expected, seed)), ElementsAreArray(expected))
        << "from scrambled indentation, seed " << seed;
  }
}

// With the expected lines as input, the first two checks are the same; the scrambled runs are what
// show that the old indentation has no influence.
void VerifyIndent(const LineTable& expected) { VerifyIndent(expected, expected); }

TEST(SessionRules, UpperCaseChangesOnlyTheSmallLetters) {
  // The characters @ [ ` { sit directly before and after the two letter ranges in ASCII, so a
  // range check that is off by one would change one of them.
  std::string text = "abc xyz ABC 019 @[`{ \x80\xE4\xFF";
  UpperCaseInPlace(text);
  EXPECT_EQ(text, "ABC XYZ ABC 019 @[`{ \x80\xE4\xFF");
  std::string empty;
  UpperCaseInPlace(empty);
  EXPECT_EQ(empty, "");
}

TEST(SessionRules, StripBlanksKeepsWhatRemainsAtTheStart) {
  using namespace std::string_literals;
  // `kept` is the number of bytes that remain and `kept_text` is what they must be. The row with
  // control bytes needs the s suffix, because a plain literal would end at its leading NUL; it
  // shows that bytes below the blank are stripped like blanks.
  const struct {
    std::string text;
    unsigned flags;
    std::size_t kept;
    std::string kept_text;
  } cases[] = {
      {"", StripLeading | StripTrailing, 0, ""},
      {"  ab  ", 0, 6, "  ab  "},
      {"  ab  ", StripLeading, 4, "ab  "},
      {"  ab  ", StripTrailing, 4, "  ab"},
      {"  ab  ", StripLeading | StripTrailing, 2, "ab"},
      {" \t \t", StripLeading | StripTrailing, 0, ""},
      {" \t \t", StripLeading, 0, ""},
      {"ab  ", StripLeading, 4, "ab  "},
      {"\0\x1A\r\x20x\x1F"s, StripLeading | StripTrailing, 1, "x"},
      {"\x80 ", StripLeading | StripTrailing, 1, "\x80"},  // bytes from 128 up are text
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.text) + " flags " + std::to_string(c.flags));
    std::string text = c.text;
    // Stripping moves the text to the front and returns its length without shrinking the string. "
    // ab  " with StripLeading gives 4, and the first four bytes are then "ab  "; the bytes behind
    // them are not checked.
    const std::size_t kept = StripBlanks(text, c.flags);
    EXPECT_EQ(kept, c.kept);
    EXPECT_EQ(text.size(), c.text.size()) << "the string keeps its length";
    EXPECT_EQ(text.substr(0, kept), c.kept_text);
  }
}

TEST(SessionRules, AtSignGetsOneBlankAfterIt) {
  // Only an @ that starts the line counts, so "X @1" and "a@" stay as they are. A blank already
  // there is enough, but a tab is not: "@\t1,2" gains a blank before its tab.
  const LineTable input = {"@", "@1,2 SAY X", "@ 1,2", "@  1,2", "@\t1,2", "@@", "X @1", "", "a@"};
  const LineTable expected = {"@ ", "@ 1,2 SAY X", "@ 1,2", "@  1,2", "@ \t1,2", "@ @", "X @1", "", "a@"};
  EXPECT_THAT(Reformatted(input), ElementsAreArray(expected));
}

TEST(SessionRules, IndentsBlocksByThreeBlanksPerLevel) {
  VerifyIndent({
      "IF A",
      "   X = 1",
      "ELSE",
      "   X = 2",
      "ENDIF",
  });
  // The first CASE stays one level in and opens a second level for its lines. CASE B steps back
  // one level before it is placed, and ENDCASE steps back two.
  VerifyIndent({
      "DO CASE",
      "   CASE A",
      "      X = 1",
      "   CASE B",
      "      X = 2",
      "ENDCASE",
  });
  // The empty line comes out as six blanks because it takes the prefix too, while blanks after the
  // text are kept. The @ gains its blank even though a tab stood before it in the input.
  VerifyIndent(
      {
          "* nested, lower case, an empty line and trailing blanks",
          "do while .not. eof()",
          "   if balance > 0   ",
          "      @ 2,3 say name",
          "      ",
          "      do case",
          "         case x",
          "            ? 1",
          "            OTHERWISE",  // not a keyword: stays with the lines under CASE
          "            ? 2",
          "      endcase",
          "   Else",
          "      skip",
          "   EndIf",
          "EndDo",
      },
      {
          "* nested, lower case, an empty line and trailing blanks",
          "do while .not. eof()",
          "if balance > 0   ",
          "\t@2,3 say name",
          "",
          " do case",
          "case x",
          "? 1",
          "OTHERWISE",
          "? 2",
          "\t\tendcase",
          "Else",
          "skip",
          "EndIf",
          "EndDo",
      });
}

TEST(SessionRules, RecognisesKeywordsByTheirFirstCharactersOnly) {
  // IFFY opens a block and ENDIFX closes it, since the rest of the word is not looked at. DO and
  // WHILE must be one blank apart, so of the three DO lines only DO WHILEX opens a block, which
  // ENDDO then closes.
  VerifyIndent({
      "IFFY = 1",  // begins with IF
      "   X = 1",
      "ENDIFX",
      "DO  WHILE A",  // two blanks: no block
      "DO\tWHILE A",
      "DO WHILEX",
      "   ENDD",  // shortened forms close nothing
      "   ENDI",
      "ENDDO",
  });
}

TEST(SessionRules, BlankAndCommentLinesAfterDoCaseLeaveTheFirstCaseInPlace) {
  // An empty line takes the prefix like any other line.
  const struct {
    const char* what;
    LineTable expected;
  } cases[] = {
      {"an empty line", {"DO CASE", "   ", "   CASE a", "      x", "ENDCASE"}},
      {"several empty lines", {"DO CASE", "   ", "   ", "   ", "   CASE a", "      x", "ENDCASE"}},
      {"a star comment", {"DO CASE", "   * pick one", "   CASE a", "ENDCASE"}},
      {"an && comment", {"DO CASE", "   && pick one", "   CASE a", "ENDCASE"}},
      {"NOTE and a blank, a tab, the end of the line",
       {"DO CASE", "   note one", "   NOTE\ttwo", "   Note", "   CASE a", "ENDCASE"}},
      {"a mix, and a later CASE",
       {"DO CASE", "   ", "   * one", "   &&two", "   CASE a", "      x", "   CASE b", "ENDCASE"}},
      {"inside an outer block",
       {"DO WHILE .T.", "   DO CASE", "      ", "      * first", "      CASE a", "         x",
        "   ENDCASE", "   y", "ENDDO"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    VerifyIndent(c.expected);
  }
  LineTable unindented = {"DO CASE", "", "CASE a", "x", "ENDCASE"};
  // The empty line takes three blanks and leaves the flag set by DO CASE alone, so CASE a also
  // stands at three. Its body is at six, and ENDCASE takes off two levels to reach zero.
  EXPECT_THAT(Reformatted(unindented), ElementsAreArray({"DO CASE", "   ", "   CASE a", "      x", "ENDCASE"}))
      << "the smallest case, which used to stop the run";
}

TEST(SessionRules, OtherLinesAfterDoCaseStillMoveTheCasesBack) {
  // An ordinary line clears the flag, so the next CASE steps back as a later one would. In the
  // first layout X = 1 stands at nine blanks, CASE X at six, Y = 1 at nine, ENDCASE at three and
  // ENDDO at zero. A star inside a string does not make the line a comment.
  const LineTable cases[] = {
      {"DO WHILE A", "   DO WHILE B", "      DO CASE", "         X = 1", "      CASE X", "         Y = 1",
       "   ENDCASE", "ENDDO"},
      {"DO CASE", "   NOTES = 1", "CASE A", "   X"},  // NOTES is no comment
      {"DO CASE", "   NOTE=1", "CASE A", "   X"},
      {"DO CASE", "   ? '*'", "CASE A", "   X"},
  };
  for (const LineTable& expected : cases) {
    SCOPED_TRACE(::testing::PrintToString(expected));
    VerifyIndent(expected);
  }
}

TEST(SessionRules, AClosingKeywordWithNothingToCloseStopsTheRun) {
  // ENDCASE needs two open levels, one from DO CASE and one from a CASE, so it stops right after
  // DO CASE. With X in between, CASE A first gives up the level of DO CASE, leaving one where
  // ENDCASE needs two. Empty and comment lines count towards the line number.
  const struct {
    LineTable lines;
    std::size_t failing_line;
    std::string_view keyword;
  } cases[] = {
      {{"ENDIF"}, 1, "ENDIF"},
      {{"X", "enddo"}, 2, "ENDDO"},
      {{"ELSE"}, 1, "ELSE"},
      {{"CASE A"}, 1, "CASE"},
      {{"DO CASE", "ENDCASE"}, 2, "ENDCASE"},
      {{"IF A", "ENDCASE"}, 2, "ENDCASE"},
      {{"DO CASE", "X", "CASE A", "ENDCASE"}, 4, "ENDCASE"},
      {{"DO CASE", "", "* note", "CASE A", "ENDCASE", "ENDCASE"}, 6, "ENDCASE"},
      {{"IF A", "ENDIF", "ENDIF"}, 3, "ENDIF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.lines));
    try {
      Reformatted(c.lines);
      // Reached only when nothing was thrown. It records the failure without leaving the loop, so
      // the remaining cases still run.
      ADD_FAILURE() << "no stop";
    } catch (const Stopped& stop) {
      EXPECT_EQ(stop.line_number, c.failing_line);
      EXPECT_EQ(stop.keyword, c.keyword);
    }
  }
}

TEST(SessionRules, ADoCaseAtTheEndOfOneFileCarriesIntoTheNext) {
  IndentState state;
  EXPECT_THAT(Reformatted({"DO WHILE A", "ENDDO", "DO CASE"}, state),
              ElementsAreArray({"DO WHILE A", "ENDDO", "DO CASE"}));
  EXPECT_TRUE(state.CaseOpenFlag);
  // CASE A stands in column one, which shows that the depth starts again at zero with each text;
  // only the flag comes over in the state.
  EXPECT_THAT(Reformatted({"CASE A", "X = 1"}, state), ElementsAreArray({"CASE A", "   X = 1"}))
      << "the flag is set, so the first CASE removes nothing";
  EXPECT_FALSE(state.CaseOpenFlag);
  // The flag was used up by the CASE before and the depth is zero again, so this CASE has no level
  // to give back.
  EXPECT_THROW(Reformatted({"CASE A"}, state), Stopped);
}

TEST(SessionRules, TenThousandLevelsOfNesting) {
  constexpr std::size_t kLevels = 10000;
  // Three hundred megabytes laid out: the starts alone, as an editor takes them.
  std::vector<std::string_view> lines(kLevels, "DO WHILE .T.");
  lines.insert(lines.end(), kLevels, "ENDDO");
  IndentState state;
  const session::LineStartsResult result = session::ReformatLineStarts(lines, state);
  // The checks below index into the result, so a stop or a wrong size must end the test here.
  ASSERT_FALSE(result.stop);
  ASSERT_EQ(result.lines.size(), 2 * kLevels);
  // The innermost DO WHILE has 9999 loops around it and so 29997 blanks. Its ENDDO steps back
  // before it is placed and gets the same number.
  EXPECT_EQ(result.lines[kLevels - 1].blanks, 3 * (kLevels - 1));
  EXPECT_EQ(result.lines[kLevels].blanks, 3 * (kLevels - 1));
  EXPECT_EQ(result.lines.back().blanks, 0u);
}

}  // namespace
}  // namespace quorvane::rules
