/*
 * Builds dBASE and xBase source text from a seed, for a benchmark, and works out alongside it how
 * many bytes a reindenting run should leave. Templates picked from tables are expanded into lines,
 * and blocks nest by mutual recursion: an item may open a block, whose body writes further items
 * one level deeper. In the two program shapes, finished lines pass through one method that spoils
 * their indentation, updates the counts and hands full chunks to the sink. All choices come from a
 * single generator in a fixed order, so adding, removing or reordering a draw or a table entry
 * changes the text that a given seed yields.
 */
#include "bench/program_generator.h"

#include <array>
#include <string>

namespace quorvane::bench {

// The state itself only moves by a fixed odd step, and the mixing works on a copy. It relies on
// unsigned arithmetic wrapping modulo 2^64.
std::uint64_t SeededRandom::Next() {
  std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

// Takes the upper half of the 64-bit number and reduces it by remainder, so Below(25) gives 0 to
// 24. A bound of 0 would divide by zero.
std::uint32_t SeededRandom::Below(std::uint32_t bound) {
  return static_cast<std::uint32_t>((Next() >> 32) % bound);
}

namespace {

// Pending text is handed over once it reaches this many bytes, 1048576, so a chunk can be somewhat
// longer than this.
constexpr std::size_t kChunk = 1 << 20;
// Blanks per block level in the expected layout. Line also divides by it to turn an indent into a
// number of tabs.
constexpr std::size_t kIndentUnit = 3;
// Items at this level open no further block, which bounds both the nesting and the recursion.
constexpr int kDeepestLevel = 6;

template <std::size_t N>
std::string_view Pick(SeededRandom& random, const std::array<std::string_view, N>& table) {
  // N comes from the table's own type, so the index always fits, and a table can grow without a
  // change here.
  return table[random.Below(static_cast<std::uint32_t>(N))];
}

// Placeholders in the tables below: {v} a memory variable, {f} a field,
// {t} a table or index, {p} a procedure, {s} a string, {n} a number,
// {r} a screen row, {c} a column, {w} a few words. None of the names begins
// with a keyword's letters, so no ordinary line opens or closes a block.
constexpr std::array<std::string_view, 16> kVariables = {
    "mTotal", "mName", "mKey",    "mChoice", "mRow",    "mCol",  "mPage", "mCount",
    "mAmount", "mDate", "mFrom",  "mCustNo", "mOk",     "mLine", "mQty",  "mPrice"};
constexpr std::array<std::string_view, 10> kFields = {
    "AMOUNT", "BALANCE", "CUSTNO", "NAME", "STATUS", "QTY", "PRICE", "ORDDATE", "TOWN", "NOTES"};
constexpr std::array<std::string_view, 8> kTables = {
    "CUSTOMER", "ORDERS", "INVOICE", "STOCK", "CUSTNAME", "ORDNO", "STOCKNO", "LEDGER"};
constexpr std::array<std::string_view, 6> kProcedures = {
    "PRINTHDR", "BIGORDER", "CUSTLIST", "SHOWLINE", "NEXTPAGE", "POSTINV"};
constexpr std::array<std::string_view, 12> kStrings = {
    "\"Name:\"", "\"Total:\"", "\"Press any key\"", "\"Y\"", "\"N\"", "\"Invoice no. \"",
    "\"@!\"",    "\"999,999.99\"", "\"Customer not found\"", "\"O\"", "\"C\"", "\"  \""};
// Lower case throughout, and inserted by Expand after the recasing, so these words look the same
// in an upper-case file.
constexpr std::array<std::string_view, 32> kWords = {
    "open",  "orders",  "first", "then",  "the",     "customer", "total", "for",
    "each",  "invoice", "line",  "page",  "printer", "report",   "stock", "closed",
    "count", "only",    "new",   "old",   "screen",  "header",   "next",  "record",
    "skip",  "deleted", "date",  "from",  "to",      "amount",   "due",   "paid"};

constexpr std::array<std::string_view, 30> kStatements = {
    "STORE {n} TO {v}",
    "{v} = {v} + {f}",
    "{v} = {n}",
    "{v}\t= {v} * {n}",
    "REPLACE {f} WITH {f} - {v}",
    "REPLACE {f} WITH {s}",
    "USE {t} INDEX {t}",
    "SELECT {n}",
    "SKIP",
    "GO TOP",
    "SEEK {v}",
    "APPEND BLANK",
    "DELETE",
    "? {s}, {v}",
    "?? CHR(7)",
    "SET TALK OFF",
    "SET EXACT ON",
    "CLEAR",
    "READ",
    "WAIT {s} TO {v}",
    "ACCEPT {s} TO {v}",
    "DO {p} WITH {v}",
    "DO {p}",
    "LOCATE FOR {f} = {v}",
    "COUNT FOR {f} = {s} TO {v}",
    "SUM {f} TO {v} FOR {f} >= {v}",
    "RELEASE {v}",
    "PRIVATE {v}, {v}",
    "STORE SPACE({n}) TO {v}",
    "{v} = IIF({f} > {n}, {s}, {s})"};
// Each entry must begin with "@ ", because ScreenLine may erase the character at position 1 and
// takes it to be that blank.
constexpr std::array<std::string_view, 6> kScreenLines = {
    "@ {r},{c} SAY {s}",
    "@ {r},{c} SAY {s} GET {v} PICTURE {s}",
    "@ {r},{c} GET {v}",
    "@ {r},{c} SAY {f}",
    "@ {r},{c} CLEAR",
    "@ {r},{c} TO {r},{c} DOUBLE"};
constexpr std::array<std::string_view, 5> kLoopConditions = {
    ".NOT. EOF()", "{v} < {n}", ".T.", "{f} = {v} .AND. .NOT. EOF()", "{v}"};
constexpr std::array<std::string_view, 6> kConditions = {
    "{v} = {s}", "{f} > {n}", "EOF()", ".NOT. FOUND()", "{v} <> {n} .OR. {f} = {s}", "DELETED()"};
constexpr std::array<std::string_view, 3> kCaseConditions = {"{v} = {s}", "{f} > {n}", "{v} = {n}"};
constexpr std::array<std::string_view, 4> kCommentStarts = {"* ", "** ", "&& ", "NOTE "};

// How a file writes its command words; a few lines stray from it.
enum class LetterCase { Upper, Lower, Capitalised };

// Changes ASCII capitals only and ignores the locale, so the output does not depend on the host's
// settings.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Good for one program: the counts and the buffer are never reset to start a second one.
class ProgramWriter {
 public:
  // Keeps a reference to the sink, which must outlive the writer. The first draw settles the
  // file's letter case: 0 to 5 is upper, 6 to 8 lower, 9 capitalised.
  ProgramWriter(std::uint64_t seed, std::uint64_t target, const ChunkSink& sink, bool keyword_heavy = false)
      : random_(seed), target_(target), sink_(sink), keyword_heavy_(keyword_heavy) {
    // The extra 4096 bytes leave room for the line that carries the buffer past the chunk size.
    out_.reserve(kChunk + 4096);
    const std::uint32_t style = random_.Below(10);
    file_case_ = style < 6 ? LetterCase::Upper : style < 9 ? LetterCase::Lower : LetterCase::Capitalised;
  }

  GeneratedProgram Program() {
    Comment(0);
    Comment(0);
    Line(0, Words("SET TALK OFF"));
    while (result_.bytes + out_.size() < target_) Item(0, 0);
    // Written after the target is reached, so the program ends a little beyond it.
    Line(0, Words("RETURN"));
    Finish();
    return result_;
  }

  GeneratedProgram SingleLine() {
    // Two blanks, the statement, the text, a quote and CR LF: exactly target_.
    const std::string_view head = "  REPLACE NOTES WITH \"";
    out_.append(head);
    // The head has 22 characters, and 3 more are kept for the quote and CR LF. A target of 32
    // leaves 7 for the text. A target below 25 would wrap round to a huge count, so the caller
    // must raise small values first.
    std::uint64_t remaining = target_ - head.size() - 3;
    while (remaining > 0) {
      std::string_view word = Pick(random_, kWords);
      // Trims the last word so that it and its blank fill the space exactly. With 7 left, "open "
      // leaves 2, and then "orders" is cut to "o" plus a blank. With 1 left the word becomes empty
      // and only the blank is written.
      if (word.size() + 1 > remaining) word = word.substr(0, remaining - 1);
      out_.append(word);
      out_.push_back(' ');
      remaining -= word.size() + 1;
      // Called between words, since the one line may be far longer than a chunk.
      Drain();
    }
    out_.append("\"\r\n");
    result_.lines = 1;
    // The line stands outside any block, so a run takes away its two leading blanks and nothing
    // else.
    result_.reindented_bytes = target_ - 2;
    Finish();
    return result_;
  }

 private:
  // Adds the bytes already handed over to those still in the buffer, because result_.bytes alone
  // lags behind by up to a chunk.
  bool Full() const { return result_.bytes + out_.size() >= target_; }

  void Drain() {
    if (out_.size() < kChunk) return;
    result_.bytes += out_.size();
    // The sink sees the buffer itself, which is cleared right after, so it must use or copy the
    // bytes before it returns.
    sink_(out_);
    out_.clear();
  }
  void Finish() {
    result_.bytes += out_.size();
    // Hands over the remainder, however short. The byte count is complete only after this.
    if (!out_.empty()) sink_(out_);
    out_.clear();
  }

  LetterCase LineCase() {
    if (!random_.Percent(10)) return file_case_;
    // The new draw can land on the file's own case again, so about one template in fifteen really
    // strays, not one in ten.
    return static_cast<LetterCase>(random_.Below(3));
  }

  // Command words of a template in the line's case; placeholders expanded.
  std::string Words(std::string_view pattern) {
    // One case holds for the whole template. A line built from several templates draws for each,
    // so its keyword and its condition can differ.
    const LetterCase letters = LineCase();
    std::string text;
    bool word_start = true;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
      // A placeholder is exactly three characters, brace, letter, brace. Skipping two here and one
      // in the loop header steps past it.
      if (pattern[i] == '{' && i + 2 < pattern.size() && pattern[i + 2] == '}') {
        Expand(pattern[i + 1], text);
        i += 2;
        word_start = false;
        continue;
      }
      const char c = pattern[i];
      // Capitalised keeps the first letter after any character that is not a capital: "DO WHILE"
      // becomes "Do While", and ".NOT. EOF()" becomes ".Not. Eof()".
      const bool lower = letters == LetterCase::Lower || (letters == LetterCase::Capitalised && !word_start);
      text.push_back(lower ? Lower(c) : c);
      word_start = !(c >= 'A' && c <= 'Z');
    }
    return text;
  }

  // Appends table text as it stands, without recasing. A letter not listed adds nothing.
  void Expand(char what, std::string& text) {
    switch (what) {
      case 'v': text.append(Pick(random_, kVariables)); break;
      case 'f': text.append(Pick(random_, kFields)); break;
      case 't': text.append(Pick(random_, kTables)); break;
      case 'p': text.append(Pick(random_, kProcedures)); break;
      case 's': text.append(Pick(random_, kStrings)); break;
      case 'n': text.append(std::to_string(random_.Below(1000))); break;
      case 'r': text.append(std::to_string(random_.Below(25))); break;
      case 'c': text.append(std::to_string(random_.Below(80))); break;
      case 'w': {
        // Two to eight words.
        const std::uint32_t count = 2 + random_.Below(7);
        for (std::uint32_t k = 0; k < count; ++k) {
          if (k > 0) text.push_back(' ');
          text.append(Pick(random_, kWords));
        }
        break;
      }
      default: break;
    }
  }

  // Some statements and block lines carry a comment behind them.
  std::string WithTrailingComment(std::string text) {
    // The comment becomes part of the text before Line measures it, so it is counted without
    // further care.
    if (random_.Percent(8)) {
      text.append(random_.Percent(50) ? "  && " : "\t&& ");
      Expand('w', text);
    }
    return text;
  }

  // Writes one line of canonical `text` (no leading blank) that a run gives
  // `indent` blanks, under a messy indentation of its own, and counts what
  // the run leaves of it.
  void Line(std::size_t indent, const std::string& text) {
    // Four lines in ten get the right indent, two get one tab per level, two get none, and two get
    // up to 12 mixed blanks and tabs. What is written here must not enter reindented_bytes, which
    // goes by `indent` alone.
    switch (random_.Below(10)) {
      case 0: case 1: case 2: case 3: out_.append(indent, ' '); break;
      case 4: case 5: out_.append(indent / kIndentUnit, '\t'); break;
      case 6: case 7: break;
      default: {
        const std::uint32_t count = random_.Below(13);
        for (std::uint32_t k = 0; k < count; ++k) out_.push_back(random_.Percent(30) ? '\t' : ' ');
        break;
      }
    }
    out_.append(text);
    std::size_t kept = text.size();
    // Trailing blanks survive a run, so they are added to what is kept. Empty lines get none.
    if (!text.empty() && random_.Percent(4)) {
      const std::size_t trailing = 1 + random_.Below(3);
      out_.append(trailing, ' ');
      kept += trailing;
    }
    out_.append("\r\n");
    // A run puts a blank after an "@" that lacks one, which costs a byte. "@2,10 CLEAR" at indent
    // 3 counts 3 + 11 + 1 + 2 = 17. The size is tested first so that a lone "@" is not read past
    // its end.
    const bool at_rule = !text.empty() && text[0] == '@' && (text.size() == 1 || text[1] != ' ');
    // A blank line counts its indent as well: at indent 6 it comes to 8 bytes with CR LF.
    result_.reindented_bytes += indent + kept + (at_rule ? 1 : 0) + 2;
    ++result_.lines;
    Drain();
  }

  void Comment(std::size_t indent) {
    // One value more than the table has entries; the extra one stands for the lone star.
    const std::uint32_t kind = random_.Below(static_cast<std::uint32_t>(kCommentStarts.size() + 1));
    if (kind == kCommentStarts.size()) {
      Line(indent, std::string("*"));  // a lone star
      return;
    }
    std::string text = Words(kCommentStarts[kind]);
    Expand('w', text);
    Line(indent, text);
  }

  void Blank(std::size_t indent) { Line(indent, std::string()); }

  // The draws are nested calls rather than arguments side by side, so the language fixes their
  // order: template, case and placeholders, then the trailing comment. Two draws among the
  // arguments of one call could come in either order, depending on the compiler.
  void Statement(std::size_t indent) { Line(indent, WithTrailingComment(Words(Pick(random_, kStatements)))); }

  void ScreenLine(std::size_t indent) {
    std::string text = Words(Pick(random_, kScreenLines));
    if (random_.Percent(30)) text.erase(1, 1);  // "@2,10 SAY", as many programs write it
    Line(indent, text);
  }

  void Item(std::size_t indent, int level) {
    // Branching here, at the one place Body calls, lets the plain loop and IF blocks hold
    // keyword-heavy items without knowing of them.
    if (keyword_heavy_) return KeywordItem(indent, level);
    const bool deeper = level < kDeepestLevel;
    const std::uint32_t roll = random_.Below(100);
    // Rolls from 76 up would open a block. At the deepest level they become statements too, which
    // makes 72 in a hundred there instead of 48.
    if (roll < 48 || (!deeper && roll >= 76)) return Statement(indent);
    if (roll < 60) return ScreenLine(indent);
    if (roll < 68) return Comment(indent);
    if (roll < 76) return Blank(indent);
    if (roll < 83) return LoopBlock(indent, level);
    if (roll < 95) return IfBlock(indent, level);
    CaseBlock(indent, level);
  }

  // At least `least` items, then more until the program is long enough.
  void Body(std::size_t indent, int level, std::uint32_t least) {
    const std::uint32_t wanted = least + random_.Below(8);
    for (std::uint32_t k = 0; k < wanted; ++k) {
      // The first `least` items are written even when the program is long enough, so no block is
      // left empty. After that, each open body stops after its current item and the blocks close
      // one by one.
      if (k >= least && Full()) break;
      Item(indent, level);
    }
  }

  std::string Opening(std::string_view keyword, std::string_view condition) {
    // Keyword and condition are expanded separately, and the trailing comment comes last, since it
    // would otherwise swallow the condition.
    std::string text = Words(keyword);
    text.push_back(' ');
    text.append(Words(condition));
    return WithTrailingComment(std::move(text));
  }

  void LoopBlock(std::size_t indent, int level) {
    Line(indent, Opening("DO WHILE", Pick(random_, kLoopConditions)));
    Body(indent + kIndentUnit, level + 1, 1);
    // Opening and closing lines use the same indent, and nothing returns between them, which keeps
    // blocks paired even once the target is reached.
    Line(indent, WithTrailingComment(Words("ENDDO")));
  }

  void IfBlock(std::size_t indent, int level) {
    Line(indent, Opening("IF", Pick(random_, kConditions)));
    Body(indent + kIndentUnit, level + 1, 1);
    if (random_.Percent(40)) {
      Line(indent, WithTrailingComment(Words("ELSE")));
      // The second branch starts its own count and also gets at least one item.
      Body(indent + kIndentUnit, level + 1, 1);
    }
    Line(indent, WithTrailingComment(Words("ENDIF")));
  }

  // CASE lines stand one unit deeper than their DO CASE, the lines under
  // them (OTHERWISE included) two; only blank lines and whole-line comments
  // that are no NOTE come between the DO CASE and its first CASE.
  void CaseBlock(std::size_t indent, int level) {
    Line(indent, WithTrailingComment(Words("DO CASE")));
    const std::size_t case_indent = indent + kIndentUnit;
    if (random_.Percent(20)) {
      if (random_.Percent(50)) Blank(case_indent);
      // Comment is not called here, because it could draw a NOTE.
      std::string comment = Words(random_.Percent(50) ? "* " : "&& ");
      Expand('w', comment);
      Line(case_indent, comment);
    }
    // At least one, since a DO CASE has to reach a CASE.
    const std::uint32_t cases = 1 + random_.Below(4);
    for (std::uint32_t k = 0; k < cases; ++k) {
      Line(case_indent, Opening("CASE", Pick(random_, kCaseConditions)));
      Body(case_indent + kIndentUnit, level + 1, 1);
    }
    if (random_.Percent(50)) {
      // For a DO CASE at indent 0, CASE lines stand at 3 and OTHERWISE at 6, level with its own
      // body. KeywordCase puts it at 3 instead; swapping the two would make reindented_bytes
      // wrong.
      Line(case_indent + kIndentUnit, Words("OTHERWISE"));
      Body(case_indent + kIndentUnit, level + 1, 1);
    }
    Line(indent, WithTrailingComment(Words("ENDCASE")));
  }

  // The keyword-heavy shape, laid out as the xBase rules lay it out: half of
  // its lines open, close or continue something. Its cut blocks (WHIL ...
  // ENDD, FOR ... NEXT, an IF joined behind a statement and closed by ENDI)
  // are invisible to the dBASE rules at both ends, so a plain run of it
  // balances too and never stops.
  void KeywordItem(std::size_t indent, int level) {
    const bool deeper = level < kDeepestLevel;
    const std::uint32_t roll = random_.Below(100);
    // At the deepest level the block rolls, 50 and up, turn into joined statements.
    if (roll < 22 || (!deeper && roll >= 50)) return JoinedStatements(indent);
    if (roll < 30) return ContinuedStatement(indent);
    if (roll < 34) return ScreenLine(indent);
    if (roll < 42) return KeywordComment(indent);
    if (roll < 46) return Blank(indent);
    if (roll < 50) return Statement(indent);
    if (roll < 60) return KeywordLoop(indent, level);
    if (roll < 80) return KeywordIf(indent, level);
    if (roll < 88) return ForBlock(indent, level);
    KeywordCase(indent, level);
  }

  void JoinedStatements(std::size_t indent) {
    std::string text = Words(Pick(random_, kStatements));
    // None to two more, so about a third of these lines hold a single statement.
    const std::uint32_t more = random_.Below(3);
    for (std::uint32_t k = 0; k < more; ++k) {
      text.append(random_.Percent(50) ? "; " : " ; ");
      text.append(Words(Pick(random_, kStatements)));
    }
    Line(indent, WithTrailingComment(std::move(text)));
  }

  // A statement ended by ";" and the lines that continue it, a level deeper.
  void ContinuedStatement(std::size_t indent) {
    Line(indent, Words("{v} = {v} + {f} ;"));
    const std::uint32_t more = random_.Below(3);
    for (std::uint32_t k = 0; k < more; ++k) Line(indent + kIndentUnit, Words("* {n} + {v} ;"));
    // The last line must not end in ";", or the next item would be taken for a continuation as
    // well.
    Line(indent + kIndentUnit, Words("- {f}"));
  }

  void KeywordComment(std::size_t indent) {
    switch (random_.Below(4)) {
      case 0: {
        std::string text = "// ";
        Expand('w', text);
        return Line(indent, text);
      }
      case 1: {
        std::string text = "/* ";
        Expand('w', text);
        text.append(" */");
        return Line(indent, text);
      }
      default: return Comment(indent);
    }
  }

  void KeywordLoop(std::size_t indent, int level) {
    switch (random_.Below(3)) {
      case 0:
        // Returns with its own ENDDO, because the dBASE rules see this DO WHILE and need a closing
        // line they also see. The two forms below share the ENDD at the end, hidden from those
        // rules just as their openings are.
        return LoopBlock(indent, level);
      case 1:
        Line(indent, Opening("WHIL", Pick(random_, kLoopConditions)));
        break;
      default: {
        // The statement comes first, so the line does not begin with the keyword that opens the
        // block.
        std::string text = Words(Pick(random_, kStatements));
        text.append("; ");
        text.append(Opening("DO WHILE", Pick(random_, kLoopConditions)));
        Line(indent, text);
        break;
      }
    }
    Body(indent + kIndentUnit, level + 1, 1);
    Line(indent, WithTrailingComment(Words("ENDD")));
  }

  void KeywordIf(std::size_t indent, int level) {
    if (random_.Percent(40)) return IfBlock(indent, level);
    std::string text = Words(Pick(random_, kStatements));
    text.append("; ");
    text.append(Opening("IF", Pick(random_, kConditions)));
    Line(indent, text);
    // No ELSE is written in this form: the dBASE rules would see it without having seen its IF.
    Body(indent + kIndentUnit, level + 1, 1);
    Line(indent, WithTrailingComment(Words("ENDI")));
  }

  void ForBlock(std::size_t indent, int level) {
    Line(indent, WithTrailingComment(Words("FOR {v} = 1 TO {n}")));
    Body(indent + kIndentUnit, level + 1, 1);
    Line(indent, WithTrailingComment(Words("NEXT")));
  }

  // OTHERWISE, or its cut, stands with the CASE lines.
  void KeywordCase(std::size_t indent, int level) {
    Line(indent, WithTrailingComment(Words("DO CASE")));
    const std::size_t case_indent = indent + kIndentUnit;
    const std::uint32_t cases = 1 + random_.Below(4);
    for (std::uint32_t k = 0; k < cases; ++k) {
      Line(case_indent, Opening("CASE", Pick(random_, kCaseConditions)));
      Body(case_indent + kIndentUnit, level + 1, 1);
    }
    if (random_.Percent(60)) {
      // Both spellings stand at the CASE indent, and their body one unit deeper.
      Line(case_indent, Words(random_.Percent(50) ? "OTHE" : "OTHERWISE"));
      Body(case_indent + kIndentUnit, level + 1, 1);
    }
    Line(indent, WithTrailingComment(Words("ENDCASE")));
  }

  SeededRandom random_;
  // A minimum for Program, the exact size for SingleLine.
  std::uint64_t target_;
  const ChunkSink& sink_;
  // Text not yet handed over and not yet counted in result_.bytes.
  std::string out_;
  GeneratedProgram result_;
  LetterCase file_case_ = LetterCase::Upper;
  bool keyword_heavy_ = false;
};

}  // namespace

// Even a target of 0 gives four lines: two comments, SET TALK OFF and RETURN.
GeneratedProgram GenerateProgram(std::uint64_t seed, std::uint64_t target_bytes, const ChunkSink& sink) {
  return ProgramWriter(seed, target_bytes, sink).Program();
}

GeneratedProgram GenerateKeywordProgram(std::uint64_t seed, std::uint64_t target_bytes,
                                        const ChunkSink& sink) {
  return ProgramWriter(seed, target_bytes, sink, true).Program();
}

GeneratedProgram GenerateSingleLineProgram(std::uint64_t seed, std::uint64_t line_bytes,
                                           const ChunkSink& sink) {
  // Raising the size to 32 keeps the subtraction in SingleLine from wrapping and leaves at least 7
  // bytes of text.
  return ProgramWriter(seed, line_bytes < 32 ? 32 : line_bytes, sink).SingleLine();
}

}  // namespace quorvane::bench
