#pragma once

// The verifyFormat-style checks of the xbase tests: a layout comes out of
// its input, stays as it is when laid out again, and comes out of any other
// indentation too.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/xbase_layout.h"

namespace quorvane::rules {

using Lines = std::vector<std::string>;

inline Lines Unindented(const Lines& lines) {
  Lines bare;
  for (const std::string& line : lines) bare.emplace_back(testing::WithoutLeadingBlanks(line));
  return bare;
}

// The same lines with their indentation replaced by random blanks and tabs.
inline Lines Scrambled(const Lines& lines, unsigned seed) {
  std::mt19937 random(seed);
  Lines scrambled;
  for (const std::string& line : lines) {
    std::string mess;
    for (auto n = random() % 9; n > 0; --n) mess.push_back(random() % 3 == 0 ? '\t' : ' ');
    scrambled.push_back(mess.append(testing::WithoutLeadingBlanks(line)));
  }
  return scrambled;
}

// The lines laid out; a stop fails the test.
inline Lines LaidOut(const Lines& input) {
  const testing::XbaseLayout layout = testing::LayOutXbase(input);
  EXPECT_FALSE(layout.stop) << layout.stop->explanation;
  EXPECT_TRUE(layout.keeps_announced);
  EXPECT_TRUE(layout.prefixes_in_units);
  return layout.lines;
}

// `expected` from `input`, from itself, and, unless it keeps some lines byte
// for byte, from three scrambled indentations of it.
inline void VerifyLayout(const Lines& expected, const Lines& input) {
  using ::testing::ElementsAreArray;
  EXPECT_THAT(LaidOut(input), ElementsAreArray(expected)) << "from the given input";
  EXPECT_THAT(LaidOut(expected), ElementsAreArray(expected)) << "laid out again";
  if (testing::LayOutXbase(expected).kept_bytes) return;
  for (unsigned seed : {1u, 2u, 3u}) {
    EXPECT_THAT(LaidOut(Scrambled(expected, seed)), ElementsAreArray(expected)) << "scrambled, seed " << seed;
  }
}

inline void VerifyLayout(const Lines& expected) { VerifyLayout(expected, Unindented(expected)); }

// A named program and the layout it must come out as.
struct LayoutCase {
  const char* what;
  Lines expected;
};

inline void VerifyLayouts(std::initializer_list<LayoutCase> cases) {
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.what);
    VerifyLayout(c.expected);
  }
}

}  // namespace quorvane::rules
