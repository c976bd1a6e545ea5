#include "lsp/document_store.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvane::lsp {
namespace {

// An LF ends a line, the CR before it with it; a CR without an LF after it
// is a byte of its line, but in a text with no LF at all, where it ends one.
TEST(LspDocumentStore, SplitsLinesAsEditorsCountThem) {
  struct Case {
    std::string text;
    std::vector<std::string_view> lines;
  };
  const Case cases[] = {
      {"", {""}},
      {"A", {"A"}},
      {"A\n", {"A", ""}},
      {"A\r\nB\rC\nD", {"A", "B\rC", "D"}},
      {"\r\r\n\n\r", {"\r", "", "\r"}},
      {"A\n\rB", {"A", "\rB"}},
      {"A\rB\r", {"A", "B", ""}},
      {"\r\n", {"", ""}},
      {std::string("A\0B\x1A\r\n", 6), {std::string_view("A\0B\x1A", 4), ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.text));
    const Document document(c.text, 1);
    EXPECT_EQ(document.Lines(), c.lines);
  }
}

// Characters count in UTF-16 units or UTF-8 bytes; positions outside the
// document are clamped to it, and a byte that begins no UTF-8 is a unit.
TEST(LspDocumentStore, MapsPositionsToBytesAndBack) {
  const Document document("a\xC3\xA9\xF0\x9F\x98\x80z\r\n\xFFq", 1);  // a é 😀 z, then \xFF q
  struct Case {
    Position position;
    PositionEncoding encoding;
    std::size_t offset;
  };
  const Case cases[] = {
      {{0, 0}, PositionEncoding::kUtf16, 0},  {{0, 1}, PositionEncoding::kUtf16, 1},
      {{0, 2}, PositionEncoding::kUtf16, 3},  {{0, 3}, PositionEncoding::kUtf16, 3},  // inside 😀: its start
      {{0, 4}, PositionEncoding::kUtf16, 7},  {{0, 5}, PositionEncoding::kUtf16, 8},
      {{0, 99}, PositionEncoding::kUtf16, 8}, {{1, 1}, PositionEncoding::kUtf16, 11},
      {{1, 2}, PositionEncoding::kUtf16, 12}, {{7, 0}, PositionEncoding::kUtf16, 12},
      {{0, 3}, PositionEncoding::kUtf8, 3},   {{0, 99}, PositionEncoding::kUtf8, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.position.line << ":" << c.position.character
                                      << (c.encoding == PositionEncoding::kUtf8 ? " utf-8" : " utf-16"));
    EXPECT_EQ(document.OffsetOf(c.position, c.encoding), c.offset);
  }
  EXPECT_EQ(document.CharacterAt(0, 8, PositionEncoding::kUtf16), 5u);
  EXPECT_EQ(document.CharacterAt(0, 99, PositionEncoding::kUtf16), 5u);
  EXPECT_EQ(document.CharacterAt(0, 8, PositionEncoding::kUtf8), 8u);
  EXPECT_EQ(document.CharacterAt(1, 1, PositionEncoding::kUtf16), 1u);
}

// A change between two positions, clamped; the lines follow the new text.
TEST(LspDocumentStore, AppliesChangesWithinTheDocument) {
  Document document("IF A\r\nX\r\nENDIF", 1);
  document.Change({1, 0}, {1, 1}, "Y = 1", PositionEncoding::kUtf16);
  EXPECT_EQ(document.text(), "IF A\r\nY = 1\r\nENDIF");
  document.Change({9, 9}, {99, 0}, "\n", PositionEncoding::kUtf16);  // past the end: appended
  EXPECT_EQ(document.text(), "IF A\r\nY = 1\r\nENDIF\n");
  document.Change({1, 3}, {0, 0}, "", PositionEncoding::kUtf16);  // an end before the start: nothing taken
  EXPECT_EQ(document.text(), "IF A\r\nY = 1\r\nENDIF\n");
  document.Change({0, 4}, {1, 0}, " .AND. B ", PositionEncoding::kUtf16);  // across a line end
  EXPECT_EQ(document.Lines(), (std::vector<std::string_view>{"IF A .AND. B Y = 1", "ENDIF", ""}));

  DocumentStore store;
  store.Open("file:///a.prg", "A", 1);
  store.Open("file:///a.prg", "B", 2);  // opened again: replaced
  ASSERT_NE(store.Find("file:///a.prg"), nullptr);
  EXPECT_EQ(store.Find("file:///a.prg")->text(), "B");
  EXPECT_EQ(store.Find("file:///a.prg")->version(), 2);
  EXPECT_TRUE(store.Close("file:///a.prg"));
  EXPECT_FALSE(store.Close("file:///a.prg"));
  EXPECT_EQ(store.Find("file:///a.prg"), nullptr);
}

}  // namespace
}  // namespace quorvane::lsp
