/*
 * Checks that QuotedName turns control bytes and malformed UTF-8 into visible escapes and passes
 * readable text through unchanged.
 */
#include "session/quoted_name.h"

#include <gtest/gtest.h>

namespace quorvane::session {
namespace {

TEST(SessionQuotedName, ShowsControlAndBrokenBytesAsEscapesAndKeepsTheRest) {
  // The seventh name joins a lead byte without its continuation, an overlong form, a surrogate, a
  // value above U+10FFFF and a cut-off end; its "(" survives. The explicit length 3 keeps the null
  // byte in the last name.
  const struct {
    std::string name;
    std::string shown;
  } cases[] = {
      {"REPORT.PRG", "REPORT.PRG"},
      {"\x1b]0;owned\a\x1b[2JX.prg", "\\e]0;owned\\a\\e[2JX.prg"},
      {"a\nb\rc\td\x01\x7f.prg", "a\\nb\\rc\\td\\x01\\x7f.prg"},
      {"\xC3\xA9t\xC3\xA9 \xE5\x90\x8D \xF0\x9F\x98\x80.prg", "\xC3\xA9t\xC3\xA9 \xE5\x90\x8D \xF0\x9F\x98\x80.prg"},
      {"\x9b" "2J.prg", "\\x9b2J.prg"},               // a raw C1 control
      {"\xC2\x9B" "2J.prg", "\\xc2\\x9b2J.prg"},       // the same as UTF-8
      {"\xC3(\xE0\x80\x80\xED\xA0\x80\xF4\x90\x80\x80\xC3", "\\xc3(\\xe0\\x80\\x80\\xed\\xa0\\x80\\xf4\\x90\\x80\\x80\\xc3"},
      {std::string("a\0b", 3), "a\\x00b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(QuotedName(c.name), c.shown);
  }
}

}  // namespace
}  // namespace quorvane::session
