/*
 * Builds the trigram set at compile time, forwards matching to keyword_detail and spells out rows.
 */
#include "rules/xbase_keywords.h"

#include <array>
#include <cstdint>
#include <string>

#include "rules/xbase_keyword_match.h"

namespace quorvane::rules {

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

}  // namespace quorvane::rules
