// The packed keyword matcher held to a plain one: the same rows, written out
// with strings and loops, over the keywords, their cuts, their cases and what
// may follow them.
#include "rules/xbase_keyword_match.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvane::rules {
namespace {

using keyword_detail::kRowCount;
using keyword_detail::kRows;

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The word at `pos` in capitals: the whole run of word bytes, none when it
// holds anything but letters or is longer than any keyword.
bool PlainWord(std::string_view text, std::size_t pos, std::string& word, std::size_t& end) {
  end = pos;
  while (end < text.size() && IsWordByte(text[end])) ++end;
  word.clear();
  for (std::size_t i = pos; i < end; ++i) {
    if (!IsLetter(text[i])) return false;
    word.push_back(platform::AsciiUpper(text[i]));
  }
  return !word.empty() && word.size() <= keyword_detail::kLongestWord;
}

// The keyword itself, or a cut of it to four letters or more.
bool PlainFits(const std::string& word, std::string_view keyword) {
  if (word == keyword) return true;
  return word.size() >= 4 && word.size() < keyword.size() && keyword.substr(0, word.size()) == word;
}

KeywordMatch PlainMatch(std::string_view statement) {
  KeywordMatch match;
  std::string first;
  std::size_t first_end = 0;
  if (!PlainWord(statement, 0, first, first_end)) return match;
  // A word that is a keyword exactly is that keyword alone (ELSE, no cut of ELSEIF).
  bool exact = false;
  for (const KeywordRow& row : kRows) exact = exact || row.word == first;
  std::vector<std::size_t> candidates;
  for (std::size_t r = 0; r < kRowCount; ++r) {
    if (exact ? kRows[r].word == first : PlainFits(first, kRows[r].word)) candidates.push_back(r);
  }
  bool one_word = true;
  for (const std::size_t r : candidates) one_word = one_word && kRows[r].word == kRows[candidates[0]].word;
  std::string_view matched_word;  // once a row of a first word fits, its other rows are no keyword
  bool any = false;
  for (const std::size_t r : candidates) {
    if (match.count == match.rows.size()) break;
    const KeywordRow& row = kRows[r];
    if (any && row.word == matched_word) continue;
    std::size_t end = first_end;
    if (!row.second.empty()) {
      const std::size_t pos = SkipBlanks(statement, first_end);
      std::string second;
      std::size_t second_end = 0;
      if (pos == first_end || !PlainWord(statement, pos, second, second_end) || !PlainFits(second, row.second)) {
        continue;
      }
      end = second_end;
    }
    if (!keyword_detail::IsKeywordAt(row, statement, end)) continue;
    if (match.count == 0) match.end = end;
    match.rows[match.count++] = &row;
    if (one_word) break;
    matched_word = row.word;
    any = true;
  }
  return match;
}

std::string Cased(std::string_view word, int how) {
  std::string cased(word);
  for (std::size_t i = 0; i < cased.size(); ++i) {
    const bool lower = how == 1 || (how == 2 && i % 2 == 1);
    if (lower && cased[i] >= 'A' && cased[i] <= 'Z') cased[i] = static_cast<char>(cased[i] + 32);
  }
  return cased;
}

TEST(XbaseKeywordMatch, ThePackedMatchIsThePlainOne) {
  const char* const followers[] = {"",     " x",    "(a)", " (a, b, c)", "2",   "_",  " := 1", "::x",
                                   "; y",  "\t z",  ".",   " // note",   "->a", "[1]", " = 2", "\xE4"};
  std::vector<std::string> heads;
  for (const KeywordRow& row : kRows) {
    for (std::size_t size = 2; size <= row.word.size() + 1; ++size) {
      const std::string word = size <= row.word.size() ? std::string(row.word.substr(0, size)) : std::string(row.word) + "S";
      for (int how = 0; how < 3; ++how) {
        heads.push_back(Cased(word, how));
        if (row.second.empty()) continue;
        for (std::size_t cut = 2; cut <= row.second.size(); ++cut) {
          heads.push_back(Cased(word, how) + " " + Cased(row.second.substr(0, cut), how));
          heads.push_back(Cased(word, how) + "\t  " + std::string(row.second.substr(0, cut)));
        }
        heads.push_back(Cased(word, how) + std::string(row.second));  // no blank between
      }
    }
  }
  std::size_t compared = 0;
  for (const std::string& head : heads) {
    for (const char* follower : followers) {
      const std::string statement = head + follower;
      SCOPED_TRACE(statement);
      const KeywordMatch packed = keyword_detail::Match(statement);
      const KeywordMatch plain = PlainMatch(statement);
      ASSERT_EQ(packed.count, plain.count);
      for (std::size_t i = 0; i < plain.count; ++i) EXPECT_EQ(packed.rows[i], plain.rows[i]) << "row " << i;
      if (plain.count > 0) {
        EXPECT_EQ(packed.end, plain.end);
      }
      EXPECT_EQ(MatchKeyword(statement).count, plain.count) << "the out-of-line form";
      compared += plain.count;
    }
  }
  EXPECT_GT(compared, kRowCount) << "keywords were among the statements";
}

}  // namespace
}  // namespace quorvane::rules
