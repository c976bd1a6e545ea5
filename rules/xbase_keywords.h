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

// The first three bytes a keyword can begin with, as a set of bits: each
// byte by its low five bits, which tell the letters apart in either case
// (other bytes share them, so the set lets some other words through too).
// For a keyword of two letters every third byte is in the set. Made from the
// keyword table.
inline constexpr std::size_t kTrigramCount = std::size_t{1} << 15;
extern const std::array<std::uint64_t, kTrigramCount / 64> kKeywordTrigrams;

constexpr std::size_t TrigramIndex(char first, char second, char third) {
  const auto bits = [](char c) { return static_cast<std::size_t>(static_cast<unsigned char>(c) & 0x1F); };
  return (bits(first) << 10) | (bits(second) << 5) | bits(third);
}

// Whether the statement at the start of `text` may begin with a keyword, by
// its first three bytes alone: false for most other statements, which then
// need no closer look; true does not say that it does.
inline bool MayBeginKeyword(std::string_view text) {
  if (text.size() < 3) return text.size() == 2;  // DO, IF: a closer look
  const std::size_t index = TrigramIndex(text[0], text[1], text[2]);
  return ((kKeywordTrigrams[index / 64] >> (index % 64)) & 1) != 0;
}

// The keyword rows a statement's first words fit; several only when a cut
// fits several keywords ("ENDD": ENDDO and ENDDEFINE), in the table's order.
struct KeywordMatch {
  std::array<const KeywordRow*, 4> rows{};  // the first `count` are set
  std::size_t count = 0;
  std::size_t end = 0;  // where the first row's words end in the statement
};

// The rows the statement that starts at the beginning of `statement` fits:
// its first word, and the second where the row has one, each a whole word
// in any case, separated by blanks, the last not followed by what makes it
// a name (see FollowerMakesName).
KeywordMatch MatchKeyword(std::string_view statement);

// The keyword as the rules spell it, its two words with one blank: "DO WHILE".
std::string SpelledKeyword(const KeywordRow& row);

// The keyword that closes the block `opener` opens, as the rules spell it
// ("ENDDO" for DO WHILE and WHILE, "NEXT" for FOR, "ENDDEFINE" for DEFINE
// CLASS); empty for a routine, which needs none.
std::string_view ClosingKeyword(const KeywordRow& opener);

}  // namespace quorvane::rules
