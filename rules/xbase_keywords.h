#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quorvane::rules {

// What a block is. A routine (FUNCTION, PROCEDURE, METHOD) and a class
// declaration sit on the stack of open blocks too, so that their bodies stand
// one unit deeper, but no END closes a routine.
enum class BlockKind : unsigned char {
  kNone,
  kWhile,        // DO WHILE, WHILE ... ENDDO, ENDWHILE
  kIf,           // IF ... ELSEIF, ELSE ... ENDIF
  kCase,         // DO CASE ... CASE, OTHERWISE ... ENDCASE
  kSwitch,       // SWITCH, DO SWITCH ... CASE, OTHERWISE ... ENDSWITCH
  kFor,          // FOR, FOR EACH ... NEXT, ENDFOR
  kSequence,     // BEGIN SEQUENCE ... RECOVER, ALWAYS ... END SEQUENCE, ENDSEQUENCE
  kTry,          // TRY ... CATCH, FINALLY ... ENDTRY
  kWith,         // WITH OBJECT, WITH ... ENDWITH
  kScan,         // SCAN ... ENDSCAN
  kTransaction,  // BEGIN TRANSACTION ... END TRANSACTION
  kClass,        // CLASS, CREATE CLASS, DEFINE CLASS ... ENDCLASS, ENDDEFINE
  kRoutine,      // FUNCTION, PROCEDURE, METHOD ... ENDFUNC, ENDPROC, or the next routine
};

// What a keyword does to the stack of open blocks.
enum class KeywordRole : unsigned char {
  kOpen,           // opens a block of its kind
  kDivide,         // divides the innermost block, which must be of its kind (ELSE)
  kArm,            // begins an arm of the innermost DO CASE or SWITCH (CASE, OTHERWISE)
  kSwitchArm,      // alone on its statement, an arm of the innermost SWITCH; else no keyword (DEFAULT)
  kClose,          // closes the innermost block, which must be of its kind
  kCloseAny,       // closes the innermost block of any kind (END)
  kRoutine,        // begins a routine at the base of the file or of a class
  kMethod,         // an ordinary line inside a class declaration, a routine elsewhere
  kRoutineEnd,     // ends the routine in hand, or, with none, the file's main body (ENDPROC)
  kClassOpen,      // begins a class declaration at the base, ending the routine in hand
  kNoKeyword,      // a statement that only looks like one of the above (CLASS VAR)
};

// One keyword: its first word and, for a keyword of two words, its second,
// both in capitals and unabbreviated. A word of four letters or more may be
// cut to four or more of its first letters.
struct KeywordRow {
  std::string_view word;
  std::string_view second;
  KeywordRole role;
  BlockKind kind;
  // IF: a statement that is a whole IF(a, b, c) call is the function.
  bool may_be_function = false;
};

// The capitals that begin the keywords: a line that begins otherwise starts
// no keyword (checked against the table where it is defined).
inline constexpr std::string_view kKeywordInitials = "ABCDEFHIMNOPRSTW";

// The first three letters of the keywords, as a set of bits: a letter's
// index is 0 to 25, and a two-letter keyword's third is 26, the end of the
// word. Made from the keyword table.
inline constexpr std::size_t kTrigramCount = 26 * 26 * 27;
extern const std::array<std::uint64_t, (kTrigramCount + 63) / 64> kKeywordTrigrams;

// The index of an ASCII letter in either case, 0 to 25; more for any other byte.
constexpr unsigned LetterIndex(char c) { return (static_cast<unsigned char>(c) | 0x20U) - 'a'; }

// Whether the statement at the start of `text` may begin with a keyword, by
// its first three bytes alone: false for most other statements, which then
// need no closer look; true does not say that it does.
inline bool MayBeginKeyword(std::string_view text) {
  if (text.size() < 2) return false;
  const unsigned first = LetterIndex(text[0]);
  const unsigned second = LetterIndex(text[1]);
  if (first > 25 || second > 25) return false;
  unsigned third = 26;  // a word of two letters
  if (text.size() > 2) {
    third = LetterIndex(text[2]);
    if (third > 25) {
      const char c = text[2];
      if ((c >= '0' && c <= '9') || c == '_') return false;  // a longer name
      third = 26;
    }
  }
  const std::size_t index = (first * 26 + second) * 27 + third;
  return ((kKeywordTrigrams[index / 64] >> (index % 64)) & 1) != 0;
}

// The keyword rows a statement's first words fit; several only when a cut
// fits several keywords ("ENDD": ENDDO and ENDDEFINE), in the table's order.
struct KeywordMatch {
  std::array<const KeywordRow*, 4> rows{};
  std::size_t count = 0;
};

// The rows the statement that starts at the beginning of `statement` fits:
// its first word, and the second where the row has one, each a whole word
// in any case, separated by blanks, the last not followed by what makes it
// a name (see FollowerMakesName).
KeywordMatch MatchKeyword(std::string_view statement);

// The keyword as the rules spell it, its two words with one blank: "DO WHILE".
std::string SpelledKeyword(const KeywordRow& row);

}  // namespace quorvane::rules
