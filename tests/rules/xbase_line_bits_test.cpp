#include "rules/xbase_line_bits.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <random>
#include <string>
#include <string_view>

namespace quorvane::rules {
namespace {

constexpr std::string_view kSpecials = "\"'[;/&";

// What the bits must say, read off the bytes one by one.
std::size_t PlainNextSpecial(std::string_view text, std::size_t pos) {
  while (pos < text.size() && kSpecials.find(text[pos]) == std::string_view::npos) ++pos;
  return pos < text.size() ? pos : text.size();
}

bool PlainHoldsSeparatorFrom(std::string_view text, std::size_t pos) {
  if (pos >= text.size()) return false;
  const std::string_view rest = text.substr(pos);
  return rest.find(';') != std::string_view::npos || rest.find("/*") != std::string_view::npos;
}

// Random bytes, most of them ordinary, some of every kind the scan tells apart.
std::string RandomLine(std::mt19937& random, std::size_t size, int special_percent) {
  constexpr std::string_view kOthers = "ab Z_09\t*()]\x80\xff";
  std::string line;
  for (std::size_t i = 0; i < size; ++i) {
    if (static_cast<int>(random() % 100) < special_percent) {
      line.push_back(kSpecials[random() % kSpecials.size()]);
    } else if (random() % 50 == 0) {
      line.push_back(static_cast<char>(random() % 256));
    } else {
      line.push_back(kOthers[random() % kOthers.size()]);
    }
  }
  return line;
}

// Every length the vector form reads in another way (in one block, two
// halves that overlap, or byte by byte), and past one span.
TEST(XbaseLineBits, VectorMasksAgreeWithTheBytesOneByOne) {
  std::mt19937 random(7);
  for (std::size_t size = 0; size <= 80; ++size) {
    for (int round = 0; round < 40; ++round) {
      const std::string line = RandomLine(random, size, round % 2 == 0 ? 30 : 5);
      SCOPED_TRACE(::testing::PrintToString(line));
      const LineBits::Masks found = LineBits::MasksOf(line);
      const LineBits::Masks expected = LineBits::BytewiseMasks(line.data(), line.size());
      EXPECT_EQ(found.specials, expected.specials);
      EXPECT_EQ(found.separators, expected.separators);
    }
  }
}

TEST(XbaseLineBits, FindsEverySpecialAndSeparatorFromAnyPosition) {
  std::mt19937 random(11);
  for (int round = 0; round < 300; ++round) {
    // Few specials, so that the search runs on over whole spans of the line.
    const std::string line = RandomLine(random, random() % 260, round % 3 == 0 ? 1 : 8);
    SCOPED_TRACE(::testing::PrintToString(line));
    LineBits bits(line);
    for (std::size_t pos = 0; pos <= line.size() + 1; ++pos) {
      ASSERT_EQ(bits.NextSpecial(pos), PlainNextSpecial(line, pos)) << "from " << pos;
      ASSERT_EQ(bits.HoldsSeparatorFrom(pos), PlainHoldsSeparatorFrom(line, pos)) << "from " << pos;
    }
    // Looked at backwards, as a caller that has searched to the end comes back.
    for (std::size_t pos = line.size() + 1; pos-- > 0;) {
      ASSERT_EQ(bits.NextSpecial(pos), PlainNextSpecial(line, pos)) << "back from " << pos;
    }
  }
}

// A line of `size` ordinary bytes with `bytes` written at `at`.
std::string LineWith(std::size_t size, std::size_t at, std::string_view bytes) {
  std::string line(size, 'x');
  line.replace(at, bytes.size(), bytes);
  return line;
}

TEST(XbaseLineBits, BytesAtTheEdgesOfASpan) {
  const struct {
    const char* what;
    std::string line;
    std::size_t from;
  } cases[] = {
      {"the last byte of the first span", LineWith(100, 63, ";"), 0},
      {"the first byte of the second span", LineWith(100, 64, ";"), 0},
      {"the last byte of the second span", LineWith(200, 127, ";"), 0},
      {"the third span", LineWith(200, 128, ";"), 0},
      {"a comment begun across two spans", LineWith(100, 63, "/*"), 0},
      {"a slash that ends the line", LineWith(64, 63, "/"), 0},
      {"a comment begun at the end of a line of 64", LineWith(65, 63, "/*"), 0},
      {"a search begun in the middle of a span", LineWith(150, 140, "'"), 70},
      {"a line of fifteen", LineWith(15, 14, "&"), 3},
      {"a line of seven", LineWith(7, 6, "["), 1},
      {"a line of three", LineWith(3, 2, ";"), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LineBits bits(c.line);
    EXPECT_EQ(bits.NextSpecial(c.from), PlainNextSpecial(c.line, c.from));
    EXPECT_EQ(bits.HoldsSeparatorFrom(c.from), PlainHoldsSeparatorFrom(c.line, c.from));
  }
}

}  // namespace
}  // namespace quorvane::rules
