#include "rules/xbase_keywords.h"

#include <array>
#include <cstdint>
#include <string>

#include "rules/xbase_keyword_match.h"

namespace quorvane::rules {

namespace keyword_detail {

// The keywords, by what each role does with them (KeywordRole):
//   kOpen        opens a block of its kind: DO WHILE, WHILE, IF, DO CASE, SWITCH, FOR,
//                FOR EACH, BEGIN SEQUENCE, BEGIN TRANSACTION, TRY, WITH, WITH OBJECT, SCAN
//   kDivide      divides the innermost block of its kind: ELSE, ELSEIF (IF), RECOVER,
//                ALWAYS (BEGIN SEQUENCE), CATCH, FINALLY (TRY)
//   kArm         begins an arm of the innermost DO CASE or SWITCH: CASE, OTHERWISE
//   kSwitchArm   DEFAULT, alone on its statement, an arm of a SWITCH (else the command)
//   kClose       closes the innermost block, of its kind: ENDDO, ENDWHILE, ENDIF, ENDCASE,
//                ENDSWITCH, NEXT, ENDFOR, ENDSEQUENCE, ENDTRY, ENDWITH, ENDSCAN, ENDCLASS,
//                ENDDEFINE
//   kCloseAny    END, which closes the innermost block whatever it is
//   kRoutine     FUNCTION, PROCEDURE, and their STATIC, INIT, EXIT, HIDDEN and PROTECTED
//                forms: the routine in hand ends, a new one begins
//   kMethod      METHOD, CLASS METHOD: a declaration inside a class, a routine elsewhere
//   kRoutineEnd  ENDFUNC, ENDPROC: the routine in hand ends
//   kClassOpen   CLASS, CREATE CLASS, DEFINE CLASS: a class declaration begins
//   kNoKeyword   CLASS VAR, CLASS DATA, CLASS ACCESS, CLASS ASSIGN: declarations that only
//                begin like a class
//
// One row per keyword, alphabetical. Rows that share a first word stand
// together, the ones with a second word first: the first row of a first word
// that fits is the keyword (FOR EACH before FOR). Among the closing keywords
// that one cut fits, the more common comes first: a stop names it when the
// cut fits no open block.
extern constexpr KeywordRow kRows[kRowCount] = {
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

constexpr bool RowsBeginWithListedInitials() {
  for (const KeywordRow& row : kRows) {
    if (row.word.empty() || row.word.size() > kLongestWord || row.second.size() > kLongestWord) return false;
    if (kKeywordInitials.find(row.word[0]) == std::string_view::npos) return false;
  }
  return true;
}
static_assert(RowsBeginWithListedInitials(), "every row is a listed initial's and fits a packed word");

constexpr bool RowsOfAWordStandTogether() {
  for (std::size_t i = 0; i < kRowCount; ++i) {
    for (std::size_t j = i + 2; j < kRowCount; ++j) {
      if (kRows[i].word == kRows[j].word && kRows[j - 1].word != kRows[i].word) return false;
    }
  }
  return true;
}
static_assert(RowsOfAWordStandTogether(), "the rows of one first word stand together");

constexpr std::array<PackedRow, kRowCount> MakePackedRows() {
  std::array<PackedRow, kRowCount> rows{};
  for (std::size_t i = 0; i < kRowCount; ++i) rows[i] = {Packed(kRows[i].word), Packed(kRows[i].second)};
  return rows;
}
extern constexpr std::array<PackedRow, kRowCount> kPackedRows = MakePackedRows();

constexpr std::array<unsigned char, kRowCount> MakeFirstOfWord() {
  std::array<unsigned char, kRowCount> first{};
  for (std::size_t r = 0; r < kRowCount; ++r) {
    first[r] = r > 0 && kRows[r - 1].word == kRows[r].word ? first[r - 1] : static_cast<unsigned char>(r);
  }
  return first;
}
extern constexpr std::array<unsigned char, kRowCount> kFirstOfWord = MakeFirstOfWord();

constexpr WordList MakeWordList() {
  WordList list;
  for (const KeywordRow& keyword : kRows) {
    const std::size_t shortest = keyword.word.size() < kShortestCut ? keyword.word.size() : kShortestCut;
    for (std::size_t size = shortest; size <= keyword.word.size(); ++size) {
      const PackedWord word = Packed(keyword.word.substr(0, size));
      bool known = false;
      for (std::size_t i = 0; i < list.count; ++i) known = known || IsExactly(list.words[i].word, word);
      if (known) continue;
      WordFits& fits = list.words[list.count++];
      fits.word = word;
      bool exact = false;
      for (std::size_t r = 0; r < kRowCount; ++r) exact = exact || IsExactly(word, kPackedRows[r].word);
      for (std::size_t r = 0; r < kRowCount; ++r) {
        if (exact ? IsExactly(word, kPackedRows[r].word) : Fits(word, kPackedRows[r].word)) {
          fits.rows[fits.count++] = static_cast<unsigned char>(r);
          fits.one_keyword = fits.one_keyword && kRows[r].word == kRows[fits.rows[0]].word;
        }
      }
      const KeywordRow& only = kRows[fits.rows[0]];
      fits.lone_word = fits.count == 1 && only.second.empty();
    }
  }
  return list;
}
extern constexpr WordList kWordList = MakeWordList();

// Slot i holds 1 + the index of its word in kWordList, or 0 when empty.
constexpr std::array<unsigned short, kSlotCount> MakeSlots() {
  std::array<unsigned short, kSlotCount> slots{};
  for (std::size_t i = 0; i < kWordList.count; ++i) {
    std::size_t slot = SlotOf(kWordList.words[i].word);
    while (slots[slot] != 0) slot = (slot + 1) % kSlotCount;
    slots[slot] = static_cast<unsigned short>(i + 1);
  }
  return slots;
}
extern constexpr std::array<unsigned short, kSlotCount> kSlots = MakeSlots();

constexpr bool WordListIsSound() {
  if (kWordList.count >= kMostWords || kWordList.count > kSlotCount / 2) return false;
  for (std::size_t i = 0; i < kWordList.count; ++i) {
    if (kWordList.words[i].count == 0 || kWordList.words[i].count > kMostFits) return false;
  }
  return true;
}
static_assert(WordListIsSound(), "every word fits a row, and the tables have room");

constexpr std::array<std::uint64_t, kTrigramCount / 64> MakeTrigrams() {
  std::array<std::uint64_t, kTrigramCount / 64> bits{};
  const auto set = [&bits](std::size_t index) { bits[index / 64] |= std::uint64_t{1} << (index % 64); };
  for (const KeywordRow& row : kRows) {
    if (row.word.size() > 2) {
      set(TrigramIndex(row.word[0], row.word[1], row.word[2]));
    } else {
      for (int third = 0; third < 32; ++third) set(TrigramIndex(row.word[0], row.word[1], static_cast<char>(third)));
    }
  }
  return bits;
}

constexpr bool WordsAreLettersFromTwoUp() {
  for (const KeywordRow& row : kRows) {
    if (row.word.size() < 2) return false;
    for (const char c : row.word) {
      if (c < 'A' || c > 'Z') return false;
    }
  }
  return true;
}
static_assert(WordsAreLettersFromTwoUp(), "the keywords are words of two capitals or more");

}  // namespace keyword_detail

// Without the header's extern declaration, constexpr would give this array internal linkage.
constexpr std::array<std::uint64_t, kTrigramCount / 64> kKeywordTrigrams = keyword_detail::MakeTrigrams();

KeywordMatch MatchKeyword(std::string_view statement) { return keyword_detail::Match(statement); }

std::string SpelledKeyword(const KeywordRow& row) {
  std::string spelled(row.word);
  // A one-word row gets no trailing blank.
  if (!row.second.empty()) {
    spelled += ' ';
    spelled += row.second;
  }
  return spelled;
}

std::string_view ClosingKeyword(const KeywordRow& opener) {
  switch (opener.kind) {
    case BlockKind::kWhile:
      return "ENDDO";
    case BlockKind::kIf:
      return "ENDIF";
    case BlockKind::kCase:
      return "ENDCASE";
    case BlockKind::kSwitch:
      return "ENDSWITCH";
    case BlockKind::kFor:
      return "NEXT";
    case BlockKind::kSequence:
      return "END SEQUENCE";
    case BlockKind::kTry:
      return "ENDTRY";
    case BlockKind::kWith:
      return "ENDWITH";
    case BlockKind::kScan:
      return "ENDSCAN";
    case BlockKind::kTransaction:
      return "END TRANSACTION";
    case BlockKind::kClass:
      return opener.word == "DEFINE" ? "ENDDEFINE" : "ENDCLASS";  // Visual FoxPro's pair
    case BlockKind::kRoutine:
    case BlockKind::kNone:
      break;
  }
  return {};
}

}  // namespace quorvane::rules
