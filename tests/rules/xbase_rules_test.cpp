/*
 * Checks the xBase layout rules with small programs written as they must come out. A table of them
 * goes to VerifyLayouts, which lays out each program from its unindented lines, from its own
 * result and, unless some lines keep their bytes, from scrambled indentation. A stop anywhere in
 * that path fails the test. Where the text alone cannot show the behaviour, a test drives an
 * XbaseRules object line by line: Next places a line, KeepTextBlock may follow a TEXT line, and
 * Finish reports what is still open. The object carries its state from one call to the next, so
 * the order of those calls matters.
 */
#include "rules/xbase_rules.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "rules/xbase_layout_check.h"
#include "support/depth_blanks.h"

namespace quorvane::rules {
namespace {

using ::testing::ElementsAreArray;

// Two patterns of divider appear here. ELSE, RECOVER, CATCH and their like stand in the column of
// the line that opened the block, while CASE, OTHERWISE and a DEFAULT in a SWITCH stand one unit
// in, with their lines two units in.
TEST(XbaseRules, EachKindOfBlockIndentsItsBody) {
  // A bare END takes whichever block is innermost. In the END program the FOR stands at six blanks
  // and its END too, END WHILE then closes the loop at three, and the words after the last END are
  // ignored, so it closes the IF at zero.
  VerifyLayouts({
      {"DO WHILE", {"DO WHILE .NOT. EOF()", "   SKIP", "ENDDO"}},
      {"Clipper 5's bare WHILE, closed by ENDDO or ENDWHILE",
       {"WHILE nI < 10", "   nI++", "ENDDO", "while .t.", "   exit", "endwhile"}},
      {"IF, ELSEIF, ELSE",
       {"IF a", "   x := 1", "ELSEIF b", "   x := 2", "ELSE", "   x := 3", "ENDIF"}},
      {"DO CASE: OTHERWISE stands with the CASE lines",
       {"DO CASE", "   CASE a", "      x := 1", "   CASE b", "      x := 2", "   OTHERWISE", "      x := 3",
        "ENDCASE"}},
      {"SWITCH and DO SWITCH",
       {"SWITCH n", "   CASE 1", "      x := 1", "      EXIT", "   OTHERWISE", "      x := 0", "ENDSWITCH",
        "DO SWITCH n", "   CASE 2", "END"}},
      {"xHarbour's DEFAULT arm of a SWITCH", {"SWITCH n", "   CASE 1", "      x", "   DEFAULT", "      y", "END"}},
      {"FOR ... NEXT and FOR EACH ... ENDFOR",
       {"FOR i := 1 TO 10", "   ? i", "NEXT i", "FOR EACH x IN a", "   ? x", "ENDFOR"}},
      {"BEGIN SEQUENCE",
       {"BEGIN SEQUENCE", "   Risky()", "RECOVER USING oErr", "   Report(oErr)", "ALWAYS", "   Tidy()",
        "END SEQUENCE", "BEGIN SEQUENCE", "   x", "ENDSEQUENCE"}},
      {"TRY", {"TRY", "   x", "CATCH oErr", "   y", "FINALLY", "   z", "ENDTRY"}},
      {"WITH OBJECT and FoxPro's WITH",
       {"WITH OBJECT oWnd", "   :Show()", "END", "WITH ThisForm", "   .Caption = 'x'", "ENDWITH"}},
      {"SCAN", {"SCAN FOR x > 1", "   REPLACE y WITH 1", "ENDSCAN"}},
      {"BEGIN TRANSACTION", {"BEGIN TRANSACTION", "   REPLACE y WITH 1", "END TRANSACTION"}},
      {"END, with or without a word, closes the innermost block",
       {"IF a", "   DO WHILE b", "      FOR i := 1 TO 2", "      END", "   END WHILE", "END whatever follows"}},
      {"nested, in any case",
       {"do while .t.", "   if a", "      do case", "         case b", "            for i = 1 to 3",
        "               ? i", "            next", "      endcase", "   else", "      exit", "   endif", "enddo"}},
  });
}

TEST(XbaseRules, WellFormedDbaseCodeComesOutAsUnderTheDbaseRules) {
  // Both rule sets use three blanks per level, give an empty line the prefix of its depth and put
  // CASE one level inside DO CASE. Here that means six blanks on the empty line, nine before CASE,
  // twelve before STORE and six before ENDCASE.
  VerifyLayout({
      "* a dBASE III program",
      "SET TALK OFF",
      "USE CLIENTS",
      "DO WHILE .NOT. EOF()",
      "   IF BALANCE > 0",
      "      @ 2,3 SAY NAME",
      "      ",
      "      DO CASE",
      "         CASE CODE = 'A'",
      "            STORE 1 TO X",
      "         CASE CODE = 'B'",
      "            STORE 2 TO X",
      "      ENDCASE",
      "   ELSE",
      "      SKIP",
      "   ENDIF",
      "ENDDO",
      "RETURN",
  });
}

// The first word alone does not decide: DO, BEGIN, DEFINE and CREATE open a block only with the
// right second word. DO WHILEX is a procedure call here, although the dBASE rules take it for a
// loop.
TEST(XbaseRules, StatementsThatOpenNothing) {
  // The closing x in several programs is the probe: it would move in by three blanks if a line
  // above it had opened a block. DEFAULT depends on the innermost block, so inside a DO CASE it is
  // a line of the current CASE and not a divider.
  VerifyLayouts({
      {"DO calls a procedure", {"DO MENU", "DO MENU WITH 1, 2", "DO WHILEX", "DO CASES", "x"}},
      {"LOOP and EXIT are ordinary lines",
       {"DO WHILE .T.", "   IF a", "      LOOP", "   ENDIF", "   EXIT", "ENDDO"}},
      {"RETURN is an ordinary line, also in a block",
       {"IF a", "   RETURN .F.", "ENDIF", "RETURN .T."}},
      {"DEFAULT outside a SWITCH is the common.ch command",
       {"DEFAULT x TO 1", "DO CASE", "   CASE a", "      DEFAULT y TO 2", "ENDCASE"}},
      {"DEFINE, CREATE and BEGIN with other words",
       {"DEFINE WINDOW oWnd", "CREATE report", "BEGIN", "x"}},
      {"words that are no keyword", {"ENDDOC()", "ELSEWHERE()", "IFS := 1", "FORMAT()", "NEXTKEY()", "ENDIFX"}},
  });
}

// Whether a word is a keyword depends on what follows it. An assignment, an index, -> or a single
// colon makes it a name, while :: begins an expression and leaves the keyword in force.
TEST(XbaseRules, KeywordsAreWholeWordsNotNames) {
  // IF, ELSEIF, WHILE, CASE and SWITCH remain keywords right before a parenthesis, because a
  // condition or value may start there. For the others a blank decides: For(i) is a call, but FOR
  // (i) := 1 TO 3 opens a loop. A byte from 128 up ends the word, so IF\xE9x opens a block and
  // ENDIF\xFF closes it, whereas a digit or underscore joins the word and makes ENDIF2 a name.
  VerifyLayouts({
      {"identifiers that begin with a keyword",
       {"iFax := 1", "EndDoc()", "IFFY = 1", "Casenum := 2", "Forward()", "WithIn()", "x"}},
      {"a keyword word used as a name",
       {"case[1] = x", "if:=1", "if := 1", "if = 2", "Next->x := 1", "next -> y", "end:Close()", "next++",
        "else--", "with += 1", "case -= 1", "try *= 2", "scan /= 2", "for %= 2", "while ^= 2", "x"}},
      {"a keyword before a parenthesis stays one",
       {"WHILE(x > 1)", "   x--", "ENDDO", "DO CASE", "   CASE(a)", "      y", "ENDCASE", "IF(a)", "   y",
        "ELSEIF(b)", "   z", "ENDIF", "DO WHILE(x)", "ENDDO", "SWITCH(n)", "   CASE 1", "ENDSWITCH"}},
      {"any other keyword word right before a parenthesis is a call",
       {"DO CASE", "   CASE a", "      Otherwise( x )", "      Next()", "      End()", "      EndIf(y)",
        "      For(i)", "      Function(1)", "   OTHERWISE", "      z", "ENDCASE", "Else(1)", "Recover()",
        "With(o)", "Try(f)", "x"}},
      {"a blank before the parenthesis leaves the keyword",
       {"DO CASE", "   CASE a", "      x", "   OTHERWISE (y)", "      z", "ENDCASE", "FOR (i) := 1 TO 3", "   x",
        "NEXT"}},
      {"blanks and tabs between two words",
       {"DO  CASE", "   CASE a", "ENDCASE", "DO\tWHILE x", "ENDDO", "BEGIN \t SEQUENCE", "END"}},
      {"Harbour's :: after a keyword begins its expression",
       {"IF ::lPrinting", "   ::EndDoc()", "ENDIF", "WHILE::nRow < 10", "   ::nRow++", "ENDDO"}},
      {"keywords glued to what follows",
       {"IF.NOT.EOF()", "   SKIP", "ENDIF", "DO WHILE!EOF()", "   SKIP", "ENDDO", "IF\"a\"$x", "ENDIF"}},
      {"bytes from 128 up end a word", {"DO WHILE .T.", "   x", "ENDDO\x8D", "IF\xE9x", "ENDIF\xFF"}},
      {"a digit or \"_\" after a keyword's letters makes a name, in a first or second word, short or long",
       {"ENDIF2 := 1", "IF_A = 1", "case1 := 2", "END_X()", "Else_1()", "DO WHILE2", "DO CASE_", "BEGIN SEQUENCE1",
        "OTHERWISE9 := 1", "ENDSEQUENCE_ = 1", "FUNCTION1()", "x"}},
  });
}

// With no routine in hand, ENDPROC in a class declaration is a line of it:
// it ends neither the class nor the file's main body, and the class's
// ENDCLASS still closes it.
TEST(XbaseRules, AStrayEndprocInAClassBodyEndsNothing) {
  // In the second program the first ENDPROC closes PROCEDURE p at three blanks. The second finds
  // no routine and stands at three as a line of the class body; ENDDEFINE still returns to zero,
  // as z shows.
  VerifyLayouts({
      {"before a method's declaration",
       {"CLASS TFoo", "   DATA x", "   ENDPROC", "   METHOD m", "ENDCLASS", "METHOD m CLASS TFoo", "   x",
        "ENDPROC"}},
      {"a second ENDPROC after a FoxPro procedure's own",
       {"DEFINE CLASS x AS y", "   PROCEDURE p", "      x", "   ENDPROC", "   ENDPROC", "ENDDEFINE", "z"}},
  });
}

// An IF is the inline function, and opens nothing, when its parentheses hold commas of their own
// and nothing but a comment or a joined statement follows them. Otherwise it is a condition and
// its body moves in.
TEST(XbaseRules, AWholeIfCallIsTheFunction) {
  // IF(f(a, b)) has its comma one level further down and is a condition. For a statement that goes
  // on, the first line has to decide: "IF(lShow, ;" already shows a comma and is a call, while "IF
  // (a .AND. ;" shows none and opens a block. A bracket after a value is an index, but after an
  // operator it starts a string, and neither gives up its commas.
  VerifyLayouts({
      {"IF(a, b, c) as a statement",
       {"IF(lShow, Show(), Hide())", "IF (a, b, c)", "if( x, f(1, 2), {|| .t.} )", "IF(a, b, c) // comment",
        "IF(a, b, c) ; x := 1", "x"}},
      {"the commas of nested calls, indexes, arrays and strings do not count",
       {"IF(f(a, b))", "   x", "ENDIF", "IF (a[1, 2] > 0)", "   x", "ENDIF", "IF ({1, 2}[1] > 0)", "   x",
        "ENDIF", "IF (x == \"a,b\")", "   x", "ENDIF", "IF (x == [a,b])", "   x", "ENDIF"}},
      {"an IF(...) with more after it is a condition",
       {"IF(a, b, c) > 0", "   x", "ENDIF", "IF (a) .AND. (b, c)", "   x", "ENDIF"}},
      {"a call continued on the next line counts its commas so far",
       {"IF(lShow, ;", "   Show(), Hide())", "IF (a .AND. ;", "   b)", "   x", "ENDIF"}},
  });
}

// A cut can fit several keywords, and the open blocks settle which one is meant. ENDS may end a
// SWITCH, a SCAN or a SEQUENCE, and ENDW a WHILE or a WITH.
TEST(XbaseRules, KeywordsCutToFourLettersOrMore) {
  // In the SWITCH program three ENDS in a row close the sequence at nine blanks, the SCAN at six
  // and the SWITCH at zero. In FUNC Main the first ENDF finds a FOR and closes it; the second
  // finds none and ends the routine. ENDD in a procedure without a loop goes past the procedure
  // and closes its class, so both end on one line.
  VerifyLayouts({
      {"closing cuts",
       {"DO WHIL x", "   IF a", "      DO CASE", "         OTHE", "            y", "      ENDC", "   ENDI",
        "ENDD"}},
      {"opening and dividing cuts",
       {"WHIL x", "   BEGI SEQU", "      y", "   RECO", "      z", "   ENDS", "ENDDO"}},
      {"a cut of several closers fits the innermost block",
       {"SWITCH n", "   CASE 1", "      SCAN", "         BEGIN SEQUENCE", "         ENDS", "      ENDS", "ENDS",
        "WHILE a", "   WITH OBJECT o", "   ENDW", "ENDW"}},
      {"ENDF closes a FOR, or ends a routine", {"FUNC Main()", "   FOR i = 1 TO 2", "   ENDF", "ENDF"}},
      {"ENDC closes a DO CASE, or a class",
       {"CLASS TFoo", "   DO CASE", "   ENDC", "ENDC"}},
      {"a closer's cut closes the class around the routine in hand",
       {"DEFINE CLASS Foo AS Custom", "   PROCEDURE Init", "      x = 1", "ENDD", "z", "CLASS TBar", "   METHOD m",
        "   ENDPROC", "ENDC"}},
      {"ENDT closes a TRY", {"TRY", "   x", "CATC", "   y", "FINA", "   z", "ENDT"}},
      {"ENDDE closes a DEFINE CLASS", {"DEFI CLAS Foo AS Custom", "   x = 1", "ENDDE"}},
      {"routine keywords", {"PROC Main", "   x", "STAT FUNC Two()", "   y", "FUNCTION Three", "   z"}},
      {"three letters are too few", {"ELS", "OTH", "REC", "x"}},
  });
}

// A routine needs no closing keyword, because the next heading ends it. Code before the first
// heading stays in column one, and RETURN ends nothing, so it is indented like the rest of the
// body.
TEST(XbaseRules, RoutinesStartAtTheBaseWithTheirBodyOneUnitIn) {
  // The place of a heading decides what it means. METHOD inside a CLASS is a declaration and opens
  // no body, but after ENDCLASS it starts a routine. In DEFINE CLASS a PROCEDURE does have a body:
  // its heading stands at three blanks, its lines at six and those of an inner IF at nine.
  // ENDDEFINE also ends a procedure that is still open.
  VerifyLayouts({
      {"a main body, then routines that end each other",
       {"#include \"inkey.ch\"", "LOCAL x := Main2()", "? x", "FUNCTION Main2()", "   LOCAL n := 1",
        "   IF n > 0", "      n--", "   ENDIF", "   RETURN n", "STATIC FUNCTION Helper( a )", "   RETURN a * 2",
        "PROCEDURE Show", "   ? 1", "   RETURN", "INIT PROCEDURE Start", "   x", "EXIT PROCEDURE Done",
        "   y", "EXIT FUNCTION Done2", "   z"}},
      {"FoxPro's ENDPROC and ENDFUNC",
       {"x = 1", "DO Show", "PROCEDURE Show", "   ? x", "ENDPROC", "FUNCTION Twice(n)", "   RETURN n * 2",
        "ENDFUNC"}},
      {"ENDPROC with no routine open ends the main body", {"x = 1", "ENDPROC", "y = 2"}},
      {"a Harbour class: METHOD lines are declarations, the methods follow",
       {"CREATE CLASS TFoo FROM TBar", "   VAR nValue INIT 0", "   METHOD New() CONSTRUCTOR", "   CLASS VAR nCount",
        "ENDCLASS", "METHOD New() CLASS TFoo", "   ::nValue := 1", "   RETURN Self", "METHOD Two() CLASS TFoo",
        "   RETURN NIL"}},
      {"CLASS ends the routine in hand; END CLASS closes it",
       {"FUNCTION Main()", "   RETURN NIL", "CLASS TWin", "   DATA x", "END CLASS", "FUNCTION After()", "   x"}},
      {"Xbase++'s CLASS METHOD outside the class is a routine",
       {"CLASS Foo", "   CLASS METHOD Make", "ENDCLASS", "CLASS METHOD Foo:Make()", "   RETURN self"}},
      {"a Visual FoxPro class: its procedures stand at its body",
       {"DEFINE CLASS myForm AS Form", "   Caption = 'x'", "   PROCEDURE Init", "      THIS.x = 1",
        "      IF a", "         y", "      ENDIF", "   ENDPROC", "   PROTECTED PROCEDURE Hide", "      z",
        "   HIDDEN FUNCTION Secret", "      RETURN 1", "ENDDEFINE", "x = CREATEOBJECT('myForm')"}},
      {"a procedure left open ends with its class", {"DEFINE CLASS a AS custom", "   PROCEDURE p", "      x",
                                                      "ENDDEFINE"}},
  });
}

// The extra unit is counted from the statement and not from the line before, so b and c in the
// first program both stand at three blanks.
TEST(XbaseRules, ContinuedLinesStandOneUnitDeeperThanTheirStatement) {
  // A continued IF opens its block only once the statement is complete. In the first program b
  // stands at three as a continuation and y at three as the body. An empty line still receives the
  // continuation's three blanks but ends it, so y after it returns to zero.
  VerifyLayouts({
      {"continuation", {"x := a + ;", "   b + ;", "   c", "IF a .AND. ;", "   b", "   y", "ENDIF"}},
      {"a continuation line that begins with a keyword is no statement",
       {"LOCATE ;", "   FOR x > 1", "@ 1, 1 SAY 'a' ;", "   IF(a, b, c)", "? x ;", "   ENDIF", "y"}},
      {"a ; in a string continues nothing",
       {"? \"a;\"", "? 'b;'", "? [c;]", "? \"a;\" + ;", "   'b'", "x"}},
      {"a trailing comment after the ; keeps the continuation",
       {"x := a + ; && more", "   b", "x := a + ; // more", "   b", "x := a + ; /* more */", "   b", "y"}},
      {"a ; inside a trailing comment continues nothing",
       {"x := 1 // a;", "x := 2 && b;", "IF a // then;", "   y", "ENDIF"}},
      {"a comment line never continues",
       {"* note ;", "&& two ;", "// three ;", "NOTE four ;", "x"}},
      {"an empty line ends a continuation", {"x := a + ;", "   ", "y"}},
  });
}

// Each statement on a line changes the depth for what follows, but the line is placed once, by its
// first statement.
TEST(XbaseRules, JoinedStatementsCountOneByOne) {
  // "ENDIF ; ENDIF" stands at three blanks, where the inner IF began, and leaves the depth at
  // zero. After "DO CASE ; CASE x" two levels are open, so y stands at six.
  VerifyLayouts({
      {"a block on one line", {"IF x ; y := 1 ; ENDIF", "z"}},
      {"the line stands where its first statement stands",
       {"IF a", "   IF b ; c", "      d", "   ENDIF ; ENDIF", "DO CASE ; CASE x", "      y", "ENDCASE"}},
      {"a ; in a string or a comment joins nothing",
       {"? \"IF ; x\"", "? [ ; ENDIF]", "x := 1 // ; ENDIF", "x := 2 && ; ENDIF", "x := 3 /* ; ENDIF */", "y"}},
      {"a joined statement that continues",
       {"x := 1 ; IF a .AND. ;", "   b", "   y", "ENDIF"}},
      {"a FOR loop on one line", {"FOR i := 1 TO 3 ; ? i ; NEXT", "x"}},
  });
}

// Comments follow the depth but never change it, so keywords inside them neither open nor close a
// block. Statements before the first CASE do not move it either, unlike under the dBASE rules.
TEST(XbaseRules, CommentsStandAtTheCurrentDepth) {
  VerifyLayouts({
      {"line comments",
       {"IF a", "   * star", "   && and", "   // slashes", "   NOTE dBASE", "ENDIF"}},
      {"a comment spanning lines, keywords inside",
       {"IF a", "   /* IF b", "   ENDIF ENDIF", "   ENDDO */", "   x", "ENDIF"}},
      {"a comment opened after code", {"IF a /* this", "   ENDIF opens", "   nothing */", "   x", "ENDIF"}},
      {"code after the end of a comment counts", {"/* one", "two */ IF a", "   x", "ENDIF"}},
      {"a comment before a statement", {"/* why */ IF a", "   x", "/* end */ ENDIF"}},
      {"comments and statements between DO CASE and its first CASE",
       {"DO CASE", "   /* the choices */", "   * and a star", "   x := 1", "   CASE a", "      y", "ENDCASE"}},
      {"a // or /* inside a string is text",
       {"? \"http://host\"", "? '/* no comment'", "IF a", "   x", "ENDIF"}},
  });
}

// Branches of one #if are alternatives, so their blocks must not add up. Each later branch starts
// from the depth at the #if, and after #endif the depth reached by the first branch holds.
TEST(XbaseRules, PreprocessorLinesStartInColumnOne) {
  // In the __HARBOUR__ program both IF lines stand at three blanks and x at six, and one ENDIF
  // closes them. If the depth were not put back at #else, the second IF would stand at six and one
  // block would stay open. An unfinished statement is put back in the same way: "b )" and "c )"
  // are both placed as continuations of the line before #ifdef. The text of a continued directive
  // moves in one unit, but its IF and END are not counted.
  VerifyLayouts({
      {"directives open nothing",
       {"#include \"common.ch\"", "FUNCTION Main()", "#define TWO 2", "   IF a", "#ifdef DEBUG", "      ? 1",
        "#endif", "   ENDIF", "   RETURN NIL"}},
      {"each later branch starts from the #if; the first branch's depth holds",
       {"FUNCTION Main()", "#ifdef __HARBOUR__", "   IF hb()", "#else", "   IF other()", "#endif", "      x",
        "   ENDIF", "   RETURN NIL"}},
      {"a branch that opens nothing, after one that opens",
       {"#if 0", "IF a", "#elif 1", "x := 1", "#else", "y := 1", "#endif", "   z", "ENDIF"}},
      {"routines in branches",
       {"#ifndef __XPP__", "FUNCTION Main( a )", "#else", "FUNCTION Main( a, b )", "#endif", "   RETURN a"}},
      {"nested branches",
       {"#ifdef A", "#ifdef B", "IF b", "#else", "IF c", "#endif", "#else", "IF d", "#endif", "   x", "ENDIF"}},
      {"a statement continued across a directive",
       {"x := f( a, ;", "#ifdef A", "   b )", "#else", "   c )", "#endif", "y"}},
      {"a directive continued by ;, its statements are no statements",
       {"#xcommand DEFAULT <v> TO <x> => ;", "   IF <v> == NIL ; <v> := <x> ; END ;", "   ; x",
        "#command FOO => IF .T. ;; ENDIF", "y"}},
      {"unmatched directives are left to the preprocessor", {"#endif", "#else", "x"}},
      {"blanks after the # and in any case", {"#  IfDef X", "IF a", "# ELSE", "IF b", "#EndIf", "ENDIF"}},
  });
}

TEST(XbaseRules, LinesBetweenBeginDumpAndEndDumpKeepTheirBytes) {
  const Lines input = {
      "FUNCTION Main()",
      "RETURN NIL",
      "   #pragma BEGINDUMP",
      "  #include <stdio.h>",
      "\tif (x) {",
      "  }   ",
      "",
      "ENDIF",
      "  # pragma enddump",
      "FUNCTION Two()",
      "x",
  };
  const Lines expected = {
      "FUNCTION Main()",
      "   RETURN NIL",
      "#pragma BEGINDUMP",
      "  #include <stdio.h>",
      "\tif (x) {",
      "  }   ",
      "",
      "ENDIF",
      "# pragma enddump",
      "FUNCTION Two()",
      "   x",
  };
  // The lines here include kept bytes, so VerifyLayout leaves out its scrambled runs: indentation
  // added inside the dump would rightly come out again.
  VerifyLayout(expected, input);

  // The same path by single calls, which shows what a caller is told before and after every line.
  XbaseRules xbase;
  EXPECT_EQ(quorvane::testing::BlanksOf(xbase.Next("#pragma BEGINDUMP")), 0u);
  // This can be asked before the next line is handed over; no text is needed for the answer.
  EXPECT_TRUE(xbase.NextLineKeepsBytes());
  EXPECT_EQ(quorvane::testing::BlanksOf(xbase.Next("ENDDO")), XbaseRules::kKeepBytes) << "no keyword counts inside";
  EXPECT_EQ(quorvane::testing::BlanksOf(xbase.Next("#pragma ENDDUMP")), 0u);
  EXPECT_FALSE(xbase.NextLineKeepsBytes());
  EXPECT_EQ(quorvane::testing::BlanksOf(xbase.Next("IF a")), 0u);
  EXPECT_EQ(quorvane::testing::BlanksOf(xbase.Next("x")), 3u);
  // Finish fails because of the open IF, and the reason is then read from stop(). The ENDDO inside
  // the dump left no trace.
  EXPECT_FALSE(xbase.Finish());
  EXPECT_EQ(xbase.stop()->explanation, "the IF is still open at the end of the file");
}

// A dump without its end is no error, unlike an open IF. Its lines, the ENDIF included, come out
// byte for byte to the last one.
TEST(XbaseRules, ADumpLeftOpenKeepsTheRestOfTheFile) {
  const Lines lines = {"#pragma BEGINDUMP", "  int x;", "ENDIF"};
  const testing::XbaseLayout layout = testing::LayOutXbase(lines);
  EXPECT_FALSE(layout.stop);
  EXPECT_THAT(layout.lines, ElementsAreArray(lines));
}

TEST(XbaseRules, AKeptTextBlockEndsAtItsEndText) {
  // The semicolon after "Dear customer" and the IF and ENDIF in the text must have no effect. The
  // second block ends with "endt", which shows that case and cuts are accepted for the closing
  // word as well.
  const Lines input = {
      "IF a",
      "TEXT",
      "   Dear customer;",
      "IF this is text",
      "     ENDIF",
      "ENDTEXT",
      "TEXT TO cHtml NOSHOW",
      "  <p>",
      "   endt",
      "ENDIF",
  };
  // The TEXT and ENDTEXT lines are placed at three blanks inside the IF, while the lines between
  // them keep the indentation they came with.
  const Lines expected = {
      "IF a",
      "   TEXT",
      "   Dear customer;",
      "IF this is text",
      "     ENDIF",
      "   ENDTEXT",
      "   TEXT TO cHtml NOSHOW",
      "  <p>",
      "   endt",
      "ENDIF",
  };
  VerifyLayout(expected, input);
}

TEST(XbaseRules, ATextLineWithoutAnEndIsAnOrdinaryLine) {
  // Without an ENDTEXT further down, TEXT does not hide the ENDIF, which closes the block as
  // usual.
  VerifyLayout({"IF a", "   TEXT", "   x", "ENDIF"});
  XbaseRules xbase;
  xbase.Next("x := a + ;");
  xbase.Next("TEXT");
  // Keeping a block is a separate request made after the TEXT line, and the answer says whether
  // that line can begin one. A refused request leaves the rules as they were, so the calls can go
  // on with the same object.
  EXPECT_FALSE(xbase.KeepTextBlock()) << "a continuation line begins no block";
  xbase.Next("/* TEXT");
  EXPECT_FALSE(xbase.KeepTextBlock()) << "nor does a comment";
  // The comment has to be closed first, or the TEXT below would be part of it and be refused
  // again.
  xbase.Next("*/");
  xbase.Next("TEXT");
  EXPECT_TRUE(xbase.KeepTextBlock());
  EXPECT_TRUE(xbase.NextLineKeepsBytes());
  // No IF is open, yet this ENDIF raises no stop: it is text and is never read as a keyword.
  EXPECT_EQ(quorvane::testing::BlanksOf(xbase.Next("ENDIF")), XbaseRules::kKeepBytes);
  EXPECT_EQ(quorvane::testing::BlanksOf(xbase.Next("ENDTEXT")), 0u);
  EXPECT_TRUE(xbase.Finish());
}

// The rules can be copied in the middle of a program, so a caller can try out keeping a TEXT block
// and still fall back on the original.
TEST(XbaseRules, ACopyGoesOnAloneFromWhereItWasMade) {
  XbaseRules xbase;
  EXPECT_EQ(quorvane::testing::BlanksOf(xbase.Next("IF a")), 0u);
  EXPECT_EQ(quorvane::testing::BlanksOf(xbase.Next("TEXT")), 3u);
  // The copy takes over the open IF and the TEXT line just read, which is why KeepTextBlock
  // succeeds on it.
  XbaseRules tried = xbase;
  EXPECT_TRUE(tried.KeepTextBlock());
  EXPECT_EQ(quorvane::testing::BlanksOf(tried.Next("ENDIF")), XbaseRules::kKeepBytes);
  // The original never received the request, so here ENDIF closes the IF and its Finish succeeds.
  // In the copy the same line was text, and its IF is still open at the end.
  EXPECT_EQ(quorvane::testing::BlanksOf(xbase.Next("ENDIF")), 0u) << "the original is not kept";
  EXPECT_TRUE(xbase.Finish());
  EXPECT_FALSE(tried.Finish());
  EXPECT_EQ(tried.stop()->explanation, "the IF is still open at the end of the file");
}

TEST(XbaseRules, AnyBytesAreALine) {
  using namespace std::string_literals;
  XbaseRules xbase;
  // The NUL byte ends the word, so IF is recognised and the next line stands at three. The s
  // suffix keeps the bytes after the NUL.
  EXPECT_EQ(quorvane::testing::BlanksOf(xbase.Next("IF\0a"s)), 0u);
  EXPECT_EQ(quorvane::testing::BlanksOf(xbase.Next("\xFF\xFE;")), 3u);
  EXPECT_EQ(quorvane::testing::BlanksOf(xbase.Next("\"unclosed ;")), 6u) << "the line before continued";
  // The semicolon of the unclosed string belongs to the string, so nothing continues and this line
  // is back at three. It ends in a semicolon outside any string, which puts the next line at six.
  EXPECT_EQ(quorvane::testing::BlanksOf(xbase.Next(std::string(100000, ';'))), 3u);
  EXPECT_EQ(quorvane::testing::BlanksOf(xbase.Next(std::string(100000, '('))), 6u);
  // The parenthesis is never closed but already holds commas, so this is taken for a call and
  // opens nothing: the line after it stays at three.
  EXPECT_EQ(quorvane::testing::BlanksOf(xbase.Next("IF(" + std::string(100000, ','))), 3u);
  EXPECT_EQ(quorvane::testing::BlanksOf(xbase.Next(std::string(1, '\0'))), 3u);
  EXPECT_EQ(quorvane::testing::BlanksOf(xbase.Next("/*")), 3u);
  EXPECT_EQ(quorvane::testing::BlanksOf(xbase.Next("ENDIF */ ENDIF")), 3u);
  EXPECT_TRUE(xbase.Finish());
}

// Shows that depth has no small fixed limit and that a bare END finds its block at any of these
// levels.
TEST(XbaseRules, TenThousandLevelsOfNesting) {
  constexpr std::size_t kLevels = 10000;
  Lines lines(kLevels, "WHILE .T.");
  lines.insert(lines.end(), kLevels, "END");
  const testing::XbaseLayout layout = testing::LayOutXbase(lines);
  ASSERT_FALSE(layout.stop);
  // The last WHILE is inside 9999 others, which makes 29997 blanks; the END after it closes that
  // same loop and shares its column.
  EXPECT_EQ(layout.lines[kLevels - 1], std::string(3 * (kLevels - 1), ' ') + "WHILE .T.");
  EXPECT_EQ(layout.lines[kLevels], std::string(3 * (kLevels - 1), ' ') + "END");
  EXPECT_EQ(layout.lines.back(), "END");
}

}  // namespace
}  // namespace quorvane::rules
