/*
 * Checks the three glyph tables for the 256 codes of code page 437 against one another and against
 * sample values. SingleCodePoint decodes a UTF-8 entry, so that the tests can look at code points:
 * for control characters, for duplicates, and beside the UTF-16 table. The ASCII table is checked
 * apart, for its range and its frame characters.
 */
#include "platform/code_page_437.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <set>
#include <string>

namespace quorvane::platform {
namespace {

// The one code point a UTF-8 text holds, or nullopt when it is not exactly one.
std::optional<char32_t> SingleCodePoint(std::string_view text) {
  if (text.empty()) return std::nullopt;
  const auto lead = static_cast<unsigned char>(text[0]);
  // A lead byte from 0x80 to 0xBF is a continuation byte and gets length 0, so text that starts in
  // the middle of a character is refused.
  const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  if (length == 0 || text.size() != length) return std::nullopt;
  // The mask strips the length marker from the lead byte. For E2 98 BA, length 3 gives the mask
  // 0x0F and the value 2, and the two six-bit steps make 0x98 and then 0x263A.
  char32_t code_point = length == 1 ? lead : lead & (0x7F >> length);
  for (std::size_t index = 1; index < length; ++index) {
    const auto next = static_cast<unsigned char>(text[index]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    code_point = (code_point << 6) | (next & 0x3F);
  }
  return code_point;
}

TEST(PlatformCodePage437, EveryCodeIsOnePrintableCharacterAndNoTwoLookAlike) {
  std::set<char32_t> seen;
  for (int code = 0; code < 256; ++code) {
    SCOPED_TRACE(code);
    const auto code_point = SingleCodePoint(kCodePage437Utf8[code]);
    ASSERT_TRUE(code_point.has_value());
    EXPECT_FALSE(*code_point < 0x20 || (*code_point >= 0x7F && *code_point < 0xA0))
        << "a control character would reach the terminal";
    // Code 0 is a blank like code 32, so putting it in the set would make code 32 fail as a
    // duplicate.
    if (code != 0) {
      EXPECT_TRUE(seen.insert(*code_point).second) << "shared glyph";
    }
  }
  EXPECT_EQ(kCodePage437Utf8[0], " ") << "code 0 shows as a blank, as on the PC";
}

TEST(PlatformCodePage437, AsciiStaysItselfAndControlCodesShowTheirGlyphs) {
  for (int code = 32; code < 127; ++code) {
    EXPECT_EQ(kCodePage437Utf8[code], std::string(1, static_cast<char>(code))) << code;
  }
  const std::pair<int, std::string_view> glyphs[] = {
      {1, "☺"}, {3, "♥"}, {7, "•"}, {8, "◘"}, {9, "○"}, {10, "◙"}, {13, "♪"},
      {24, "↑"}, {27, "←"}, {31, "▼"}, {127, "⌂"}, {255, "\u00A0"},
  };
  for (const auto& [code, glyph] : glyphs) EXPECT_EQ(kCodePage437Utf8[code], glyph) << code;
}

// The console's UTF-16 glyphs are the UTF-8 ones, one code unit each.
TEST(PlatformCodePage437, Utf16GlyphsAreTheUtf8Glyphs) {
  for (int code = 0; code < 256; ++code) {
    SCOPED_TRACE(code);
    const std::optional<char32_t> code_point = SingleCodePoint(kCodePage437Utf8[code]);
    ASSERT_TRUE(code_point.has_value());
    // From 0x10000 up a character takes two UTF-16 units, which a single table entry cannot hold.
    ASSERT_LT(*code_point, 0x10000u);
    EXPECT_EQ(static_cast<char32_t>(kCodePage437Utf16[code]), *code_point);
  }
}

TEST(PlatformCodePage437, AsciiFallbackIsPrintableAndDrawsFramesWithPlusMinusBar) {
  for (int code = 0; code < 256; ++code) {
    const auto ascii = static_cast<unsigned char>(kCodePage437Ascii[code]);
    EXPECT_TRUE(ascii >= 0x20 && ascii < 0x7F) << code;
    // The other codes need only be printable, and several may share one substitute.
    if (code >= 32 && code < 127) {
      EXPECT_EQ(ascii, code);
    }
  }
  const std::pair<int, char> frame_pieces[] = {
      {218, '+'}, {191, '+'}, {192, '+'}, {217, '+'}, {196, '-'}, {179, '|'},
      {201, '+'}, {187, '+'}, {200, '+'}, {188, '+'}, {205, '='}, {186, '|'},
      {214, '+'}, {183, '+'}, {211, '+'}, {189, '+'}, {213, '+'}, {184, '+'},
      {212, '+'}, {190, '+'}, {219, '#'}, {176, '#'}, {0, ' '}, {255, ' '},
  };
  for (const auto& [code, ascii] : frame_pieces) EXPECT_EQ(kCodePage437Ascii[code], ascii) << code;
}

}  // namespace
}  // namespace quorvane::platform
