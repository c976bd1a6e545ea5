#pragma once

// The keyword table packed for matching, and the match itself, inline: the
// xBase rules' line path takes it in place, where a call on every keyword
// line shows. MatchKeyword (rules/xbase_keywords.h) is the same match out of
// line, for everyone else. The table and its packed forms are made in
// rules/xbase_keywords.cpp.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/ascii_case.h"
#include "rules/xbase_keywords.h"
#include "rules/xbase_scan.h"

namespace quorvane::rules::keyword_detail {

using Role = KeywordRole;
using Kind = BlockKind;

// The keyword table (rules/xbase_keywords.cpp), and the forms of it that the
// match reads, made from it there at compile time.
inline constexpr std::size_t kRowCount = 60;
extern const KeywordRow kRows[kRowCount];

inline constexpr std::size_t kLongestWord = 11;  // ENDSEQUENCE, TRANSACTION
inline constexpr std::size_t kShortestCut = 4;


// A word in capitals, packed: its first eight letters in `head`, the rest in
// `tail`, byte i of each at bits 8i to 8i+7, so that comparing two words, or
// a word with the first letters of a keyword, is comparing two numbers.
struct PackedWord {
  std::uint64_t head;
  std::uint64_t tail;
  std::size_t size;
  std::size_t end;  // where the word ends in the statement
};

inline constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
inline constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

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
// with one load, two, or three bytes, and never a byte past the text: a rest
// shorter than eight is read as two loads that overlap.
inline std::uint64_t LoadPacked(std::string_view text, std::size_t pos) {
  const char* data = text.data() + pos;
  const std::size_t count = text.size() - pos;
  if (count >= 8) return LoadLittle(data, 8);  // most statements
  if (count >= 4) {
    // Bytes 0-3 and 4-7 (or, when fewer, the last four).
    const std::size_t second = (count < 8 ? count : 8) - 4;
    return LoadLittle(data, 4) | (LoadLittle(data + second, 4) << (8 * second));
  }
  if (count == 0) return 0;
  const auto byte = [data](std::size_t i) { return std::uint64_t{static_cast<unsigned char>(data[i])} << (8 * i); };
  return byte(0) | byte(count / 2) | byte(count - 1);
}

// The top bit of each byte of a packed word that is a letter, A-Z or a-z,
// all eight at once: for bytes below 80h, with the case bit set, adding
// 80h - 'a' sets the top bit from 'a' up, adding 80h - '{' from past 'z' up;
// no sum carries into the next byte.
constexpr std::uint64_t Letters(std::uint64_t word) {
  const std::uint64_t small = (word & ~kHighBits) | (kOnes * 0x20);
  const std::uint64_t from_a = small + kOnes * (0x80 - 'a');
  const std::uint64_t past_z = small + kOnes * (0x80 - 'z' - 1);
  return from_a & ~past_z & ~word & kHighBits;
}

// The word with its letters in capitals: the case bit, 20h, is the top bit
// shifted down by two.
constexpr std::uint64_t UpperCased(std::uint64_t word, std::uint64_t letters) { return word & ~(letters >> 2); }

// Packs the word at `pos`; false when there is none there, or it is too long
// to be a keyword, or a digit or "_" ends its first run of letters within
// eight bytes: the keywords are letters alone, so such a word is a name
// whatever it spells. (A digit further on packs into a word that fits none.)
inline bool ReadWord(std::string_view text, std::size_t pos, PackedWord& word) {
  const std::uint64_t bytes = LoadPacked(text, pos);
  const std::uint64_t letters = Letters(bytes);
  const std::uint64_t upper = UpperCased(bytes, letters);
  // Letters only: the first byte that is none ends the word, or, when it is
  // a byte of a name, rules it out.
  const std::uint64_t others = ~letters & kHighBits;
  const std::size_t size = others == 0 ? 8 : static_cast<std::size_t>(std::countr_zero(others)) / 8;
  if (size < 8 && pos + size < text.size() && IsWordByte(text[pos + size])) return false;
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
  PackedWord word{};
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

// The rows' words, packed once.
struct PackedRow {
  PackedWord word;
  PackedWord second;
};
extern const std::array<PackedRow, kRowCount> kPackedRows;

// For each row, the first row with the same first word: rows of one first
// word stand together.
extern const std::array<unsigned char, kRowCount> kFirstOfWord;

// Every word that fits a keyword, written out or cut, with the rows it fits
// in the table's order: a word that is one keyword exactly fits that one
// alone (ELSE is no cut of ELSEIF). Found by the word in an open-addressed
// table, so that a keyword costs one lookup and no comparison per row.
inline constexpr std::size_t kMostWords = 320;
inline constexpr std::size_t kMostFits = 8;  // CLASS and its five two-word forms

struct WordFits {
  PackedWord word{};
  std::array<unsigned char, kMostFits> rows{};
  unsigned char count = 0;
  bool one_keyword = true;  // the rows share their first word: the first that fits is the only one
  // One row, of one word: ENDIF, ELSE, CASE, IF and most others.
  bool lone_word = false;
};

struct WordList {
  std::array<WordFits, kMostWords> words{};
  std::size_t count = 0;
};

extern const WordList kWordList;

inline constexpr std::size_t kSlotBits = 10;
inline constexpr std::size_t kSlotCount = std::size_t{1} << kSlotBits;
inline constexpr std::uint64_t kSlotMultiplier = 0x9E3779B97F4A7C15ULL;

constexpr std::size_t SlotOf(const PackedWord& word) {
  const std::uint64_t mixed = (word.head ^ (word.tail << 3) ^ word.size) * kSlotMultiplier;
  return static_cast<std::size_t>(mixed >> (64 - kSlotBits));
}

// Slot i holds 1 + the index of its word in kWordList, or 0 when empty.
extern const std::array<unsigned short, kSlotCount> kSlots;

// The rows `word` fits, or nullptr when it fits none.
inline const WordFits* FitsOf(const PackedWord& word) {
  for (std::size_t slot = SlotOf(word);; slot = (slot + 1) % kSlotCount) {
    const unsigned short entry = kSlots[slot];
    if (entry == 0) return nullptr;
    const WordFits& fits = kWordList.words[entry - 1];
    if (IsExactly(fits.word, word)) return &fits;
  }
}


// The first byte from `pos` that is no blank, or NUL at the end.
inline char StatementAt(std::string_view text, std::size_t pos) {
  pos = SkipBlanks(text, pos);
  return pos < text.size() ? text[pos] : '\0';
}

// The keywords whose last word may have its condition in parentheses right
// after it (IF(a), DO WHILE(x), CASE(b)): after any other, a "(" makes the
// word a call (Otherwise( x ), Next(), End()).
constexpr bool TakesConditionInParentheses(const KeywordRow& row) {
  const std::string_view last = row.second.empty() ? row.word : row.second;
  return last == "IF" || last == "ELSEIF" || last == "WHILE" || last == "CASE" || last == "SWITCH";
}

// Whether a row whose words end at `end` in the statement is the keyword
// there: its last word is no name nor a call, an IF is no IF(a, b, c) call,
// a DEFAULT stands alone.
[[gnu::always_inline]] inline bool IsKeywordAt(const KeywordRow& row, std::string_view statement, std::size_t end) {
  if (end < statement.size()) {  // a keyword alone on its line needs no more tests
    if (FollowerMakesName(statement, end)) return false;
    if (statement[end] == '(' && !TakesConditionInParentheses(row)) return false;
    if (row.may_be_function && StatementAt(statement, end) == '(' && IsWholeCallWithCommas(statement, end)) {
      return false;  // IF(a, b, c)
    }
  }
  return row.role != Role::kSwitchArm || StatementEndsAt(statement, end);
}

[[gnu::always_inline]] inline KeywordMatch Match(std::string_view statement) {
  KeywordMatch match;
  PackedWord first;  // ReadWord sets every member
  if (!ReadWord(statement, 0, first)) return match;
  const WordFits* fits = FitsOf(first);
  if (fits == nullptr) return match;
  if (fits->lone_word) {  // the loop below, for its commonest case
    if (!IsKeywordAt(kRows[fits->rows[0]], statement, first.end)) return match;
    match.rows[0] = &kRows[fits->rows[0]];
    match.count = 1;
    match.end = first.end;
    return match;
  }

  PackedWord second;  // read when a row wants it
  bool second_read = false;
  bool second_exists = false;
  std::size_t matched_word = kRowCount;  // the first row of the first word of the last row that fitted
  for (std::size_t i = 0; i < fits->count && match.count < match.rows.size(); ++i) {
    const std::size_t index = fits->rows[i];
    const KeywordRow& row = kRows[index];
    if (kFirstOfWord[index] == matched_word) continue;  // a one-word form after its two-word forms
    std::size_t end = first.end;
    if (!row.second.empty()) {
      if (!second_read) {
        second_read = true;
        const std::size_t pos = SkipBlanks(statement, first.end);
        second_exists = pos > first.end && ReadWord(statement, pos, second);
      }
      if (!second_exists || !Fits(second, kPackedRows[index].second)) continue;
      end = second.end;
    }
    if (!IsKeywordAt(row, statement, end)) continue;
    if (match.count == 0) match.end = end;
    match.rows[match.count++] = &row;
    if (fits->one_keyword) break;
    matched_word = kFirstOfWord[index];
  }
  return match;
}

}  // namespace quorvane::rules::keyword_detail
