/*
 * Checks how lines of xBase source are split into statements and how a statement's first word is
 * told to be a keyword, a name or a comment. Each test walks a table of short strings and hands
 * them to free functions, so the rows share no state. The keyword tests go in two steps:
 * MayBeginKeyword must not turn away a statement that MatchKeyword recognises, and the rows
 * MatchKeyword returns are turned into text with SpelledKeyword before they are compared.
 */
#include "rules/xbase_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "rules/xbase_keywords.h"

namespace quorvane::rules {
namespace {

TEST(XbaseScan, WhereAStatementEnds) {
  using Kind = StatementEnd::Kind;
  const struct {
    const char* line;
    // kLineEnd means no semicolon outside strings and comments, kContinued one with nothing but
    // blanks or comments after it, and kJoined one with more code behind it. An unclosed quote or
    // bracket swallows the rest of the line, semicolon included.
    Kind kind;
    // Offset of the first code after the semicolon, past blanks and closed comments: in `x := 1 ;
    // y := 2` the semicolon is at 7 and y at 9. In `;;` it is 1, the second semicolon itself.
    std::size_t next;  // of a joined statement
    // True when a block comment is still open at the end of the line, so the following line starts
    // inside it. It does not depend on kind: a continued line and a plain line end can both set
    // it.
    bool opens_comment;
  } cases[] = {
      {"x := 1", Kind::kLineEnd, 0, false},
      {"x := 1 ; y := 2", Kind::kJoined, 9, false},
      {"x := 1 ;   ", Kind::kContinued, 0, false},
      {"x := 1 ; // why", Kind::kContinued, 0, false},
      {"x := 1 ; && why", Kind::kContinued, 0, false},
      {"x := 1 ; /* why */", Kind::kContinued, 0, false},
      {"x := 1 ; /* why", Kind::kContinued, 0, true},
      {"x := 1 ; /* why */ y", Kind::kJoined, 19, false},
      {"x := 1 /* ; */ + 2", Kind::kLineEnd, 0, false},
      {"x := 1 /* ;", Kind::kLineEnd, 0, true},
      {"x := 1 // ;", Kind::kLineEnd, 0, false},
      {"x := 1 && ;", Kind::kLineEnd, 0, false},
      {"? \"a;b\" + 'c;d'", Kind::kLineEnd, 0, false},
      {"? [a;b]", Kind::kLineEnd, 0, false},
      {"? a[1] ; y", Kind::kJoined, 9, false},
      {"? f()[1] ; y", Kind::kJoined, 11, false},
      {"? \"open ;", Kind::kLineEnd, 0, false},
      {"? [open ;", Kind::kLineEnd, 0, false},
      {"? \"//\" ; y", Kind::kJoined, 9, false},
      {"x & y ;", Kind::kContinued, 0, false},
      {";", Kind::kContinued, 0, false},
      {";;", Kind::kJoined, 1, false},
      // Right after a string or a comment a "[" opens a string, not an index.
      {"? \"a\"[b;c] ; y", Kind::kJoined, 13, false},
      {"? 'a'[b;c]", Kind::kLineEnd, 0, false},
      {"? [a][b;c] ; y", Kind::kJoined, 13, false},
      {"? a/* c */[b;c]", Kind::kLineEnd, 0, false},
      {"? a /* c */ x[1] ; y", Kind::kJoined, 19, false},
      {"? \"a\" [b;c]", Kind::kLineEnd, 0, false},
      {"? \"a\"x[1] ; y", Kind::kJoined, 12, false},
      {"? \"a'b\" + 'c\"d;' ; y", Kind::kJoined, 19, false},
      // Past the first 64 bytes of a line, and strings and comments across them.
      {"x := \"0123456789012345678901234567890123456789012345678901234567;\" ; y", Kind::kJoined, 69, false},
      {"x := 01234567890123456789012345678901234567890123456789012345678 ; y", Kind::kJoined, 67, false},
      {"x := 01234567890123456789012345678901234567890123456789012345678 /* ; */ + [;] ; /* c */", Kind::kContinued, 0,
       false},
      {"x := 0123456789012345678901234567890123456789012345678901234567 /* ; */ + 1 /* ;", Kind::kLineEnd, 0, true},
      {"x := 012345678901234567890123456789012345678901234567890123456789012345678901234567890123456789012345678901234"
       "56789 ; y",
       Kind::kJoined, 118, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // In the first long row the string opens at 5 and holds a semicolon at 64, so the open string
    // has to be carried past the first 64 bytes to reach the real semicolon at 67 and answer 69.
    const StatementEnd end = FindStatementEnd(c.line, 0);
    EXPECT_EQ(end.kind, c.kind);
    if (c.kind == Kind::kJoined) {
      EXPECT_EQ(end.next, c.next);
    }
    EXPECT_EQ(end.opens_comment, c.opens_comment);
  }
}

TEST(XbaseScan, WhatMakesAWordAName) {
  // Blanks decide several rows. `++` touching the word is a postfix operator and makes it a name,
  // while ` ++n > 1` begins an operand; `[1]` is an index, while the bracket in ` [a] $ x` opens a
  // string.
  const struct {
    const char* after;  // what follows the word
    bool name;
  } cases[] = {
      {" := 1", true}, {":=1", true},  {" = 1", true},   {" == 1", true}, {":Show()", true}, {" ::x", false}, {"::x", false}, {"->x", true},
      {" -> x", true}, {"[1]", true},  {"++", true},     {"--", true},    {" += 1", true},   {" -= 1", true},
      {" *= 1", true}, {" /= 1", true}, {" %= 1", true}, {" ^= 1", true}, {"", false},       {" x", false},
      {"(x)", false},  {" (x)", false}, {" [a] $ x", false}, {" ++n > 1", false}, {" -1 < x", false},
      {".NOT. x", false}, {"!x", false}, {" && x", false}, {" * 2", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.after);
    EXPECT_EQ(FollowerMakesName(c.after, 0), c.name);
  }
}

TEST(XbaseScan, CommentStatements) {
  // NOTE counts in capitals or small letters, but only as a whole word before a blank, a tab or
  // the end of the line; in NOTE:x and NOTE=1 it is a name.
  const struct {
    const char* line;
    bool comment;
  } cases[] = {
      {"* x", true},      {"**", true},       {"&& x", true},   {"// x", true}, {"NOTE x", true},
      {"note\tx", true},  {"NOTE", true},     {"NOTES x", false}, {"NOTE:x", false}, {"NOTE=1", false},
      {"/* x */", false}, {"& x", false},     {"/ x", false},   {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(IsCommentStatement(c.line, 0), c.comment);
  }
}

// Every keyword, in capitals, in small letters and with each word cut to
// four letters, gets past the quick test of a line's first bytes and is
// found as itself, or among the keywords its cut fits.
TEST(XbaseKeywords, EveryKeywordIsFoundWrittenOutAndCut) {
  const char* const keywords[] = {
      "ALWAYS", "BEGIN SEQUENCE", "BEGIN TRANSACTION", "CASE", "CATCH", "CLASS METHOD", "CLASS",
      "CREATE CLASS", "DEFINE CLASS", "DO WHILE", "DO CASE", "DO SWITCH", "ELSE", "ELSEIF", "END",
      "ENDCASE", "ENDCLASS", "ENDDO", "ENDDEFINE", "ENDFOR", "ENDFUNC", "ENDIF", "ENDPROC", "ENDSCAN",
      "ENDSEQUENCE", "ENDSWITCH", "ENDTRY", "ENDWHILE", "ENDWITH", "EXIT FUNCTION", "EXIT PROCEDURE",
      "FINALLY", "FOR EACH", "FOR", "FUNCTION", "HIDDEN FUNCTION", "HIDDEN PROCEDURE", "IF",
      "INIT FUNCTION", "INIT PROCEDURE", "METHOD", "NEXT", "OTHERWISE", "PROCEDURE", "PROTECTED FUNCTION",
      "PROTECTED PROCEDURE", "RECOVER", "SCAN", "STATIC FUNCTION", "STATIC PROCEDURE", "SWITCH", "TRY",
      "WHILE", "WITH OBJECT", "WITH",
  };
  // Cuts each word by itself, so BEGIN TRANSACTION becomes BEGI TRAN and DO WHILE becomes DO WHIL.
  const auto cut = [](std::string spelled) {
    std::string result;
    std::size_t start = 0;
    while (start <= spelled.size()) {
      const std::size_t blank = std::min(spelled.find(' ', start), spelled.size());
      const std::string word = spelled.substr(start, blank - start);
      if (!result.empty()) result += ' ';
      result += word.substr(0, 4);
      start = blank + 1;
    }
    return result;
  };
  for (const char* keyword : keywords) {
    std::string lower = keyword;
    // Setting this bit makes an ASCII capital small and leaves a blank, which is 0x20 itself,
    // unchanged.
    for (char& c : lower) c = static_cast<char>(c | 0x20);
    for (const std::string& written : {std::string(keyword), lower, cut(keyword)}) {
      // A cut that is another keyword written out is that one: ELSEIF cut to ELSE.
      const bool other = std::find(std::begin(keywords), std::end(keywords), written) != std::end(keywords);
      // ENDCASE cut to ENDC is no entry of the list, so ENDCASE is still expected and may come
      // back together with ENDCLASS.
      const std::string expected = other ? written : keyword;
      const std::string statement = written + " x1";
      SCOPED_TRACE(statement);
      EXPECT_TRUE(MayBeginKeyword(statement));
      const KeywordMatch match = MatchKeyword(statement);
      std::vector<std::string> found;
      for (std::size_t i = 0; i < match.count; ++i) found.push_back(SpelledKeyword(*match.rows[i]));
      EXPECT_NE(std::find(found.begin(), found.end(), expected), found.end()) << ::testing::PrintToString(found);
    }
  }
  EXPECT_EQ(MatchKeyword("DEFAULT").count, 1u);
  EXPECT_EQ(MatchKeyword("DEFAULT x TO 1").count, 0u) << "the common.ch command";
}

TEST(XbaseKeywords, ACutThatFitsSeveralClosersFindsThemAll) {
  const struct {
    const char* statement;
    std::vector<std::string> keywords;
  } cases[] = {
      {"ENDD", {"ENDDO", "ENDDEFINE"}},
      {"endc", {"ENDCASE", "ENDCLASS"}},
      {"ENDS", {"ENDSCAN", "ENDSEQUENCE", "ENDSWITCH"}},
      {"ENDW", {"ENDWHILE", "ENDWITH"}},
      {"ENDF", {"ENDFOR", "ENDFUNC"}},
      {"ENDDE", {"ENDDEFINE"}},
      {"ELSE", {"ELSE"}},
      {"ELSEI", {"ELSEIF"}},
      {"END", {"END"}},
      {"ENDDOX", {}},
      {"EN", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.statement);
    const KeywordMatch match = MatchKeyword(c.statement);
    std::vector<std::string> found;
    for (std::size_t i = 0; i < match.count; ++i) found.push_back(SpelledKeyword(*match.rows[i]));
    // Order counts here, so a row must list the closers as MatchKeyword returns them. A keyword
    // written out wins over longer ones that begin with it: ELSE does not bring ELSEIF.
    EXPECT_EQ(found, c.keywords);
  }
}

}  // namespace
}  // namespace quorvane::rules
