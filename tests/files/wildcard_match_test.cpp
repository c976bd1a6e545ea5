#include "files/wildcard_match.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvane::files {
namespace {

// Every letter, as the mask's and as the name's character, in each case.
TEST(FilesWildcard, EveryLetterMatchesItsOtherCaseInBothDirections) {
  for (char small = 'a'; small <= 'z'; ++small) {
    const char capital = static_cast<char>(small - 'a' + 'A');
    const std::string lower(1, small);
    const std::string upper(1, capital);
    const std::string next_capital(1, static_cast<char>('A' + (small - 'a' + 1) % 26));
    SCOPED_TRACE(lower + upper);
    EXPECT_TRUE(MatchesWildcard(lower, upper)) << "mask small, name capital";
    EXPECT_TRUE(MatchesWildcard(upper, lower)) << "mask capital, name small";
    EXPECT_TRUE(MatchesWildcard("*." + lower, "X." + upper)) << "after a star";
    EXPECT_TRUE(MatchesWildcard("*." + upper, "x." + lower)) << "after a star";
    EXPECT_FALSE(MatchesWildcard(lower, next_capital)) << "only its own other case";
  }
}

// The bytes beside the letter ranges lie 32 apart like a letter and its other
// case, but they are no letters and match only themselves.
TEST(FilesWildcard, TheBytesBesideTheLettersDoNotFold) {
  const struct {
    char mask, name;
  } cases[] = {
      {'@', '`'}, {'`', '@'},  // before A and before a
      {'[', '{'}, {'{', '['},  // after Z and after z
  };
  for (const auto& c : cases) {
    const std::string mask(1, c.mask);
    const std::string name(1, c.name);
    SCOPED_TRACE(mask + " / " + name);
    EXPECT_FALSE(MatchesWildcard(mask, name));
    EXPECT_FALSE(MatchesWildcard("*" + mask, "x" + name)) << "after a star";
    EXPECT_TRUE(MatchesWildcard(mask, mask)) << "itself";
  }
}

}  // namespace
}  // namespace quorvane::files
