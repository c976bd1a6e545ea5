#include "rules/xbase_keywords.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "platform/ascii_case.h"
#include "rules/xbase_scan.h"

namespace quorvane::rules {
namespace {

using Role = KeywordRole;
using Kind = BlockKind;

// One row per keyword, in the order of their first letters. Rows that share
// a first word list the ones with a second word first: the first row that
// fits wins over the later rows of the same first word. Among the closing
// keywords that one cut fits, the more common comes first.
constexpr KeywordRow kRows[] = {
    {"ALWAYS", "", Role::kDivide, Kind::kSequence},
    {"BEGIN", "SEQUENCE", Role::kOpen, Kind::kSequence},
    {"BEGIN", "TRANSACTION", Role::kOpen, Kind::kTransaction},
    {"CASE", "", Role::kArm, Kind::kNone},
    {"CATCH", "", Role::kDivide, Kind::kTry},
    {"CLASS", "METHOD", Role::kMethod, Kind::kRoutine},  // Xbase++'s class methods
    {"CLASS", "VAR", Role::kNoKeyword, Kind::kNone},
    {"CLASS", "DATA", Role::kNoKeyword, Kind::kNone},
    {"CLASS", "ACCESS", Role::kNoKeyword, Kind::kNone},
    {"CLASS", "ASSIGN", Role::kNoKeyword, Kind::kNone},
    {"CLASS", "", Role::kClassOpen, Kind::kClass},
    {"CREATE", "CLASS", Role::kClassOpen, Kind::kClass},
    {"DEFAULT", "", Role::kSwitchArm, Kind::kSwitch},
    {"DEFINE", "CLASS", Role::kClassOpen, Kind::kClass},
    {"DO", "WHILE", Role::kOpen, Kind::kWhile},
    {"DO", "CASE", Role::kOpen, Kind::kCase},
    {"DO", "SWITCH", Role::kOpen, Kind::kSwitch},
    {"ELSE", "", Role::kDivide, Kind::kIf},
    {"ELSEIF", "", Role::kDivide, Kind::kIf},
    {"END", "", Role::kCloseAny, Kind::kNone},
    {"ENDCASE", "", Role::kClose, Kind::kCase},
    {"ENDCLASS", "", Role::kClose, Kind::kClass},
    {"ENDDO", "", Role::kClose, Kind::kWhile},
    {"ENDDEFINE", "", Role::kClose, Kind::kClass},
    {"ENDFOR", "", Role::kClose, Kind::kFor},
    {"ENDFUNC", "", Role::kRoutineEnd, Kind::kRoutine},
    {"ENDIF", "", Role::kClose, Kind::kIf},
    {"ENDPROC", "", Role::kRoutineEnd, Kind::kRoutine},
    {"ENDSCAN", "", Role::kClose, Kind::kScan},
    {"ENDSEQUENCE", "", Role::kClose, Kind::kSequence},
    {"ENDSWITCH", "", Role::kClose, Kind::kSwitch},
    {"ENDTRY", "", Role::kClose, Kind::kTry},
    {"ENDWHILE", "", Role::kClose, Kind::kWhile},
    {"ENDWITH", "", Role::kClose, Kind::kWith},
    {"EXIT", "FUNCTION", Role::kRoutine, Kind::kRoutine},
    {"EXIT", "PROCEDURE", Role::kRoutine, Kind::kRoutine},
    {"FINALLY", "", Role::kDivide, Kind::kTry},
    {"FOR", "EACH", Role::kOpen, Kind::kFor},
    {"FOR", "", Role::kOpen, Kind::kFor},
    {"FUNCTION", "", Role::kRoutine, Kind::kRoutine},
    {"HIDDEN", "FUNCTION", Role::kRoutine, Kind::kRoutine},  // Visual FoxPro, in a class
    {"HIDDEN", "PROCEDURE", Role::kRoutine, Kind::kRoutine},
    {"IF", "", Role::kOpen, Kind::kIf, true},
    {"INIT", "FUNCTION", Role::kRoutine, Kind::kRoutine},
    {"INIT", "PROCEDURE", Role::kRoutine, Kind::kRoutine},
    {"METHOD", "", Role::kMethod, Kind::kRoutine},
    {"NEXT", "", Role::kClose, Kind::kFor},
    {"OTHERWISE", "", Role::kArm, Kind::kNone},
    {"PROCEDURE", "", Role::kRoutine, Kind::kRoutine},
    {"PROTECTED", "FUNCTION", Role::kRoutine, Kind::kRoutine},
    {"PROTECTED", "PROCEDURE", Role::kRoutine, Kind::kRoutine},
    {"RECOVER", "", Role::kDivide, Kind::kSequence},
    {"SCAN", "", Role::kOpen, Kind::kScan},
    {"STATIC", "FUNCTION", Role::kRoutine, Kind::kRoutine},
    {"STATIC", "PROCEDURE", Role::kRoutine, Kind::kRoutine},
    {"SWITCH", "", Role::kOpen, Kind::kSwitch},
    {"TRY", "", Role::kOpen, Kind::kTry},
    {"WHILE", "", Role::kOpen, Kind::kWhile},
    {"WITH", "OBJECT", Role::kOpen, Kind::kWith},
    {"WITH", "", Role::kOpen, Kind::kWith},
};
constexpr std::size_t kRowCount = sizeof(kRows) / sizeof(kRows[0]);

constexpr std::size_t kLongestWord = 11;  // ENDSEQUENCE, TRANSACTION
constexpr std::size_t kShortestCut = 4;

constexpr bool RowsBeginWithListedInitials() {
  for (const KeywordRow& row : kRows) {
    if (row.word.empty() || row.word.size() > kLongestWord || row.second.size() > kLongestWord) return false;
    if (kKeywordInitials.find(row.word[0]) == std::string_view::npos) return false;
  }
  return true;
}
static_assert(RowsBeginWithListedInitials(), "every row is a listed initial's and fits a packed word");

// A word in capitals, packed: its first eight letters in `head`, the rest in
// `tail`, byte i of each at bits 8i to 8i+7, so that comparing two words, or
// a word with the first letters of a keyword, is comparing two numbers.
struct PackedWord {
  std::uint64_t head = 0;
  std::uint64_t tail = 0;
  std::size_t size = 0;
  std::size_t end = 0;  // where the word ends in the statement
};

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

// The mask of the first `count` bytes of a packed half.
constexpr std::uint64_t BytesMask(std::size_t count) {
  return count >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * count)) - 1;
}

// Up to eight bytes from `data` in one word, byte i at bits 8i to 8i+7,
// whatever the host's byte order.
inline std::uint64_t LoadLittle(const char* data, std::size_t count) {
  std::uint64_t word = 0;
  std::memcpy(&word, data, count);
  if constexpr (std::endian::native == std::endian::big) {
    std::uint64_t swapped = 0;
    for (std::size_t i = 0; i < 8; ++i) swapped |= ((word >> (8 * (7 - i))) & 0xFF) << (8 * i);
    word = swapped;
  }
  return word;
}

// The bytes of `text` from `pos`, up to eight, packed (zeros past its end),
// with two loads, or three bytes, and never a byte past the text: a rest
// shorter than eight is read as two loads that overlap.
std::uint64_t LoadPacked(std::string_view text, std::size_t pos) {
  const char* data = text.data() + pos;
  const std::size_t count = text.size() - pos;
  if (count >= 4) {
    // Bytes 0-3 and 4-7 (or, when fewer, the last four): the same branch for
    // every line of four bytes or more.
    const std::size_t second = (count < 8 ? count : 8) - 4;
    return LoadLittle(data, 4) | (LoadLittle(data + second, 4) << (8 * second));
  }
  if (count == 0) return 0;
  const auto byte = [data](std::size_t i) { return std::uint64_t{static_cast<unsigned char>(data[i])} << (8 * i); };
  return byte(0) | byte(count / 2) | byte(count - 1);
}

// The letters a-z of a packed word raised to capitals, all eight at once:
// for bytes below 80h, adding 80h - 'a' sets the top bit from 'a' up, adding
// 80h - '{' from past 'z' up; no sum carries into the next byte.
constexpr std::uint64_t UpperCased(std::uint64_t word) {
  const std::uint64_t low_seven = word & ~kHighBits;
  const std::uint64_t from_a = low_seven + kOnes * (0x80 - 'a');
  const std::uint64_t past_z = low_seven + kOnes * (0x80 - 'z' - 1);
  const std::uint64_t small_letters = from_a & ~past_z & ~word & kHighBits;
  return word ^ (small_letters >> 2);  // 80h >> 2 is the case bit, 20h
}

// The top bit of each byte of an upper-cased packed word that is a byte of a
// name: A-Z, 0-9 or "_" (see IsWordByte).
constexpr std::uint64_t WordBytes(std::uint64_t upper) {
  const std::uint64_t low_seven = upper & ~kHighBits;
  const auto in_range = [low_seven](unsigned lo, unsigned hi) {
    return (low_seven + kOnes * (0x80 - lo)) & ~(low_seven + kOnes * (0x7F - hi));
  };
  const std::uint64_t underscore = ~((low_seven ^ (kOnes * '_')) + kOnes * 0x7F);
  return (in_range('A', 'Z') | in_range('0', '9') | underscore) & ~upper & kHighBits;
}

// Packs the word at `pos`; false when there is none there or it is too long
// to be a keyword.
inline bool ReadWord(std::string_view text, std::size_t pos, PackedWord& word) {
  const std::uint64_t upper = UpperCased(LoadPacked(text, pos));
  const std::uint64_t others = ~WordBytes(upper) & kHighBits;
  const std::size_t size = others == 0 ? 8 : static_cast<std::size_t>(std::countr_zero(others)) / 8;
  word.head = upper & BytesMask(size);
  word.tail = 0;
  word.size = size;
  if (size == 8) {  // a long word: its letters after the eighth one by one
    for (std::size_t i = pos + 8; i < text.size() && IsWordByte(text[i]); ++i) {
      if (word.size == kLongestWord) return false;
      const auto letter = static_cast<unsigned char>(platform::AsciiUpper(text[i]));
      word.tail |= std::uint64_t{letter} << (8 * (word.size - 8));
      ++word.size;
    }
  }
  word.end = pos + word.size;
  return word.size > 0;
}

// A keyword packed, at compile time.
constexpr PackedWord Packed(std::string_view keyword) {
  PackedWord word;
  for (std::size_t i = 0; i < keyword.size(); ++i) {
    const std::uint64_t letter = static_cast<unsigned char>(keyword[i]);
    if (i < 8) {
      word.head |= letter << (8 * i);
    } else {
      word.tail |= letter << (8 * (i - 8));
    }
  }
  word.size = keyword.size();
  word.end = keyword.size();
  return word;
}

// The keyword itself, or a cut of it to four letters or more.
constexpr bool Fits(const PackedWord& word, const PackedWord& keyword) {
  if (word.size == keyword.size) return word.head == keyword.head && word.tail == keyword.tail;
  if (word.size < kShortestCut || word.size > keyword.size) return false;
  return word.head == (keyword.head & BytesMask(word.size)) &&
         word.tail == (keyword.tail & BytesMask(word.size > 8 ? word.size - 8 : 0));
}

constexpr bool IsExactly(const PackedWord& word, const PackedWord& keyword) {
  return word.size == keyword.size && word.head == keyword.head && word.tail == keyword.tail;
}

// What a word must share with a keyword it fits: its first four letters, or
// the whole of a shorter keyword, which no cut shortens (DO, IF, END).
constexpr std::uint64_t LookupKey(const PackedWord& word) {
  return word.head & BytesMask(kShortestCut);
}

// The rows' words, packed once.
struct PackedRow {
  PackedWord word;
  PackedWord second;
};
constexpr std::array<PackedRow, kRowCount> MakePackedRows() {
  std::array<PackedRow, kRowCount> rows{};
  for (std::size_t i = 0; i < kRowCount; ++i) rows[i] = {Packed(kRows[i].word), Packed(kRows[i].second)};
  return rows;
}
constexpr std::array<PackedRow, kRowCount> kPackedRows = MakePackedRows();

// The rows that share a lookup key, which stand together in the table, as
// [first, end); found by the key in a table where each key has a slot of its
// own, so that a word that begins no keyword costs a multiplication and a
// comparison.
struct KeyRange {
  std::uint64_t key = 0;  // 0: an empty slot
  unsigned char first = 0;
  unsigned char end = 0;
  // One row's word begins another's (ELSE, ELSEIF): a word that is one of
  // them exactly is that one.
  bool nested = false;
};
constexpr std::size_t kSlotBits = 8;
constexpr std::size_t kSlotCount = std::size_t{1} << kSlotBits;

constexpr std::size_t SlotOf(std::uint64_t key, std::uint64_t multiplier) {
  return static_cast<std::size_t>((key * multiplier) >> (64 - kSlotBits));
}

struct KeyTable {
  std::uint64_t multiplier = 0;
  std::array<KeyRange, kSlotCount> slots{};
};

// The candidate multipliers, well spread (splitmix64's steps), odd.
constexpr std::uint64_t Candidate(std::uint64_t n) {
  std::uint64_t z = (n + 1) * 0x9E3779B97F4A7C15ULL;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return (z ^ (z >> 31)) | 1;
}

// Whether every key falls in a slot of its own under `multiplier`.
constexpr bool KeysFallApart(std::uint64_t multiplier) {
  std::array<bool, kSlotCount> taken{};
  for (std::size_t i = 0; i < kRowCount; ++i) {
    const std::uint64_t key = LookupKey(kPackedRows[i].word);
    if (i > 0 && LookupKey(kPackedRows[i - 1].word) == key) continue;
    bool& slot = taken[SlotOf(key, multiplier)];
    if (slot) return false;
    slot = true;
  }
  return true;
}

constexpr KeyTable MakeKeyTable() {
  std::uint64_t n = 0;
  while (!KeysFallApart(Candidate(n))) ++n;
  KeyTable table{Candidate(n), {}};
  for (std::size_t i = 0; i < kRowCount;) {
    const std::uint64_t key = LookupKey(kPackedRows[i].word);
    std::size_t end = i + 1;
    while (end < kRowCount && LookupKey(kPackedRows[end].word) == key) ++end;
    bool nested = false;
    for (std::size_t a = i; a < end; ++a) {
      for (std::size_t b = i; b < end; ++b) {
        const std::string_view shorter = kRows[a].word, longer = kRows[b].word;
        nested = nested || (shorter.size() < longer.size() && longer.substr(0, shorter.size()) == shorter);
      }
    }
    table.slots[SlotOf(key, table.multiplier)] = {key, static_cast<unsigned char>(i), static_cast<unsigned char>(end),
                                                  nested};
    i = end;
  }
  return table;
}
constexpr KeyTable kKeyTable = MakeKeyTable();

// Each key has one range: the rows of one key stand together.
constexpr bool KeysStandTogether() {
  std::size_t ranges = 0;
  for (const KeyRange& slot : kKeyTable.slots) ranges += slot.key != 0;
  std::size_t keys = 0;
  for (std::size_t i = 0; i < kRowCount; ++i) {
    bool seen = false;
    for (std::size_t j = 0; j < i; ++j) seen = seen || LookupKey(kPackedRows[j].word) == LookupKey(kPackedRows[i].word);
    keys += !seen;
  }
  return ranges == keys;
}
static_assert(KeysStandTogether(), "rows that share their first four letters stand together in the table");

const KeyRange& RowsOfKey(std::uint64_t key) { return kKeyTable.slots[SlotOf(key, kKeyTable.multiplier)]; }

constexpr std::size_t TrigramOf(std::string_view word) {
  const unsigned third = word.size() > 2 ? LetterIndex(word[2]) : 26;
  return (LetterIndex(word[0]) * 26 + LetterIndex(word[1])) * 27 + third;
}

constexpr std::array<std::uint64_t, (kTrigramCount + 63) / 64> MakeTrigrams() {
  std::array<std::uint64_t, (kTrigramCount + 63) / 64> bits{};
  for (const KeywordRow& row : kRows) {
    const std::size_t index = TrigramOf(row.word);
    bits[index / 64] |= std::uint64_t{1} << (index % 64);
  }
  return bits;
}

constexpr bool WordsAreLettersFromTwoUp() {
  for (const KeywordRow& row : kRows) {
    if (row.word.size() < 2) return false;
    for (const char c : row.word) {
      if (LetterIndex(c) > 25 || c != platform::AsciiUpper(c)) return false;
    }
  }
  return true;
}
static_assert(WordsAreLettersFromTwoUp(), "the trigrams take keywords of two capitals or more");

// The first byte from `pos` that is no blank, or NUL at the end.
char StatementAt(std::string_view text, std::size_t pos) {
  pos = SkipBlanks(text, pos);
  return pos < text.size() ? text[pos] : '\0';
}

}  // namespace

constexpr std::array<std::uint64_t, (kTrigramCount + 63) / 64> kKeywordTrigrams = MakeTrigrams();

KeywordMatch MatchKeyword(std::string_view statement) {
  KeywordMatch match;
  PackedWord first;
  if (!ReadWord(statement, 0, first)) return match;
  const std::uint64_t key = LookupKey(first);
  const KeyRange& range = RowsOfKey(key);
  if (range.key != key) return match;

  // A word that is one keyword exactly is that keyword, never a cut of a
  // longer one: ELSE is no ELSEIF.
  bool exact = false;
  if (range.nested) {
    for (std::size_t i = range.first; i < range.end; ++i) exact = exact || IsExactly(first, kPackedRows[i].word);
  }

  PackedWord second;
  bool second_read = false;
  bool second_exists = false;
  const PackedWord* matched_word = nullptr;  // the first word of the last row that fitted
  for (std::size_t i = range.first; i < range.end && match.count < match.rows.size(); ++i) {
    const KeywordRow& row = kRows[i];
    const PackedRow& packed = kPackedRows[i];
    if (matched_word != nullptr && IsExactly(*matched_word, packed.word)) continue;
    if (!Fits(first, packed.word) || (exact && !IsExactly(first, packed.word))) continue;
    std::size_t end = first.end;
    if (!row.second.empty()) {
      if (!second_read) {
        second_read = true;
        const std::size_t pos = SkipBlanks(statement, first.end);
        second_exists = pos > first.end && ReadWord(statement, pos, second);
      }
      if (!second_exists || !Fits(second, packed.second)) continue;
      end = second.end;
    }
    if (FollowerMakesName(statement, end)) continue;
    if (row.may_be_function && StatementAt(statement, end) == '(' && IsWholeCallWithCommas(statement, end)) {
      continue;  // IF(a, b, c)
    }
    if (row.role == Role::kSwitchArm && !StatementEndsAt(statement, end)) continue;
    match.rows[match.count++] = &row;
    matched_word = &packed.word;
    // A keyword written out in full is no cut of another: nothing else fits.
    if (IsExactly(first, packed.word)) break;
  }
  return match;
}

std::string SpelledKeyword(const KeywordRow& row) {
  std::string spelled(row.word);
  if (!row.second.empty()) {
    spelled += ' ';
    spelled += row.second;
  }
  return spelled;
}

}  // namespace quorvane::rules
