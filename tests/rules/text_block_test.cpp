/*
 * Checks which lines begin and end a TEXT block. Both functions judge one line by itself, without
 * knowing whether a block is open. They look at the first word and at what follows it, since TEXT
 * and ENDTEXT may also be names in an expression.
 */
#include "rules/text_block.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvane::rules {
namespace {

TEST(TextBlock, TheFirstWordTextBeginsABlock) {
  // An assignment, a bracket, a parenthesis or an arrow after the word makes it a name. A byte
  // from 128 up directly after it also prevents a block.
  const struct {
    const char* line;
    bool begins;
  } cases[] = {
      {"TEXT", true},
      {"text", true},
      {"Text TO cHtml NOSHOW", true},
      {"TEXT\tTO x", true},
      {"TEXT && the letter", true},
      {"TEXT // the letter", true},
      {"TEXTO = 1", false},
      {"TEXT := x", false},
      {"TEXT = x", false},
      {"TEXT(x)", false},
      {"TEXT->x", false},
      {"TEXT [abc]", false},
      {"TEX", false},
      {"", false},
      {"? TEXT", false},
      {"TEXT\xE9", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(BeginsTextBlock(c.line), c.begins);
  }
}

TEST(TextBlock, EndTextOrItsCutToFourLettersEndsIt) {
  // Any cut from ENDT to ENDTEXT counts, but longer words do not. Leading blanks must be gone
  // before the call.
  const struct {
    const char* line;
    bool ends;
  } cases[] = {
      {"ENDTEXT", true},
      {"endtext", true},
      {"ENDT", true},
      {"EndTe", true},
      {"ENDTEX", true},
      {"ENDTEXT this is ignored", true},
      {"ENDT&&x", true},
      {"END", false},
      {"ENDTEXTS", false},
      {"ENDTIME := 1", false},
      {"ENDTEXT := 1", false},
      {"endt:x", false},
      {"", false},
      {" ENDTEXT", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(EndsTextBlock(c.line), c.ends);
  }
}

TEST(TextBlock, AnyBytesAreALine) {
  using namespace std::string_literals;
  EXPECT_FALSE(BeginsTextBlock("\0TEXT"s));
  // The s suffix keeps the NUL in the string.
  EXPECT_TRUE(BeginsTextBlock("TEXT\0"s)) << "a NUL is a blank";
  EXPECT_FALSE(EndsTextBlock("\xFF\xFF\xFF\xFF"));
  EXPECT_TRUE(BeginsTextBlock("TEXT " + std::string(100000, 'x')));
}

}  // namespace
}  // namespace quorvane::rules
