/*
 * Drives a Console over an emulated video adapter and checks where the cursor ends up and what the
 * screen holds. A test places the cursor with MoveCursor, prints or clears, then compares the
 * cursor through Cursor() and the cells through Row() or the adapter itself. Rows run from 1 to 25
 * and columns from 1 to 80; a cursor in column 81 means the row is full and the wrap is still to
 * come.
 */
#include "session/console.h"

#include <gtest/gtest.h>

#include "support/screen_picture.h"

namespace quorvane::session {
namespace {

using quorvane::testing::Picture;
using quorvane::testing::TrimmedScreenPicture;

struct At {
  int row;
  int column;
  friend bool operator==(const At&, const At&) = default;
};

std::ostream& operator<<(std::ostream& out, const At& at) {
  return out << "(" << at.row << ", " << at.column << ")";
}

class SessionConsoleTest : public ::testing::Test {
 protected:
  At Cursor() const { return {console_.row(), console_.column()}; }
  std::string Row(int row) const { return TrimmedScreenPicture(adapter_, {row, row, 1, 80}); }

  // Must stay above console_: members are built in declaration order, and console_ is constructed
  // from this adapter.
  platform::EmulatedVideoAdapter adapter_;
  Console console_{adapter_};
};

TEST_F(SessionConsoleTest, WritingPastColumn80WrapsOnlyAtTheNextCharacter) {
  console_.MoveCursor(3, 79);
  console_.PrintBlanks(0);
  console_.WriteCharacter('a');
  console_.WriteCharacter('b');
  EXPECT_EQ(Cursor(), (At{3, 81})) << "after column 80 the cursor waits in column 81";
  console_.WriteCharacter('c');
  EXPECT_EQ(Cursor(), (At{4, 2}));
  EXPECT_EQ(Row(3), std::string(78, ' ') + "ab\n");
  EXPECT_EQ(Row(4), "c\n");
}

TEST_F(SessionConsoleTest, PrintTextNeverSplitsAFittingText) {
  // From column 71 ten characters fill 71 to 80 and leave the cursor in 81. From 72 the last would
  // need column 81, so the whole text starts on row 6. The 85 x's put 80 on row 5 and 5 on row 6.
  const struct {
    int column;
    std::string text;
    At first_character;
    At cursor;
  } cases[] = {
      {71, "ten chars!", {5, 71}, {5, 81}},  // exactly fits
      {72, "ten chars!", {6, 1}, {6, 11}},   // one too many: moves whole
      {1, std::string(85, 'x'), {5, 1}, {6, 6}},  // longer than a row from column 1: wraps
      {81, "a", {6, 1}, {6, 2}},
      {1, "", {5, 1}, {5, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text + " from column " + std::to_string(c.column));
    console_.ClearScreen();
    console_.MoveCursor(5, c.column);
    console_.PrintText(c.text, false);
    EXPECT_EQ(Cursor(), c.cursor);
    // An empty text writes no cell, so only its cursor can be checked.
    if (!c.text.empty()) {
      EXPECT_EQ(adapter_.VisibleCell(c.first_character.row, c.first_character.column).character,
                static_cast<std::uint8_t>(c.text[0]));
    }
  }
}

TEST_F(SessionConsoleTest, TabsGoToTheNextTabStop) {
  // Stops lie eight columns apart at 9, 17 and so on. A cursor already on a stop moves to the next
  // one, and from 80 the next is 81, the waiting position.
  const struct {
    int column;
    int after;
  } cases[] = {{1, 9}, {8, 9}, {9, 17}, {10, 17}, {80, 81}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.column);
    console_.MoveCursor(2, c.column);
    console_.PrintText("\t", false);
    EXPECT_EQ(Cursor(), (At{2, c.after}));
  }
}

TEST_F(SessionConsoleTest, NumbersAreBlankDigitsBlankThenALineEnd) {
  // Counts are cut, not rounded: 1234567 gives 1234K. K starts at 100000 and M at 10000000, which
  // keeps the digits and letter within five characters.
  const struct {
    std::size_t count;
    std::string text;
  } cases[] = {
      {0, " 0 "},          {10, " 10 "},       {1600, " 1600 "},      {99999, " 99999 "},
      {100000, " 100K "},  {1234567, " 1234K "}, {9999999, " 9999K "}, {10000000, " 10M "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    EXPECT_EQ(CountText(c.count), c.text);
    EXPECT_LE(c.text.size(), 7u) << "fits between the label and the window's right border";
    console_.ClearScreen();
    console_.MoveCursor(16, 24);
    console_.PrintNumber(c.count);
    // Row() trims trailing blanks, so the closing blank of the text is dropped from the
    // expectation too.
    EXPECT_EQ(Row(16), std::string(23, ' ') + c.text.substr(0, c.text.size() - 1) + "\n");
    EXPECT_EQ(Cursor(), (At{17, 1}));
  }
}

TEST_F(SessionConsoleTest, TabToColumnWritesBlanksFromTheCursor) {
  console_.MoveCursor(3, 1);
  console_.PrintText("abc", false);
  console_.TabToColumn(45);
  EXPECT_EQ(Cursor(), (At{3, 45}));
  console_.TabToColumn(10);
  EXPECT_EQ(Cursor(), (At{4, 10})) << "already past the column: on the next row";
}

TEST_F(SessionConsoleTest, Row24ScrollsRows1To24AndRow25Stays) {
  for (int row = 1; row <= 25; ++row) {
    console_.MoveCursor(row, 1);
    console_.PrintText("row " + std::to_string(row), false);
  }
  console_.MoveCursor(24, 7);
  console_.EndLine();
  EXPECT_EQ(Cursor(), (At{24, 1}));
  EXPECT_EQ(TrimmedScreenPicture(adapter_, {1, 1, 1, 80}), "row 2\n");
  EXPECT_EQ(TrimmedScreenPicture(adapter_, {23, 25, 1, 80}), "row 24\n\nrow 25\n");
  EXPECT_EQ(adapter_.VisibleCell(24, 1).attribute, Console::kAttribute);
}

TEST_F(SessionConsoleTest, ClearScreenBlanksEverythingInGrey) {
  // A character in another attribute, put in behind the console's back, shows that clearing resets
  // attributes as well as characters.
  adapter_.PutVisibleCell(10, 10, {'x', 0x4F});
  console_.MoveCursor(9, 9);
  console_.ClearScreen();
  EXPECT_EQ(Cursor(), (At{1, 1}));
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      ASSERT_EQ(adapter_.VisibleCell(row, column), (platform::ScreenCell{' ', 0x07}));
    }
  }
}

}  // namespace
}  // namespace quorvane::session
