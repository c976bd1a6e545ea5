/*
 * Compares the UTF-8 table for codes 128 to 255 with what iconv makes of the same bytes.
 */
#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

#include "platform/code_page_437.h"

namespace quorvane::platform {
namespace {

// The upper half against the C library's own IBM437 converter.
TEST(PlatformCodePage437, UpperHalfMatchesTheSystemConverter) {
  iconv_t converter = iconv_open("UTF-8", "IBM437");
  // An iconv without IBM437 leaves nothing to compare with, so the test is skipped rather than
  // failed.
  if (converter == reinterpret_cast<iconv_t>(-1)) GTEST_SKIP() << "no IBM437 converter";
  for (int code = 128; code < 256; ++code) {
    char in = static_cast<char>(code);
    char out[8] = {};
    char* in_cursor = &in;
    char* out_cursor = out;
    std::size_t in_left = 1;
    std::size_t out_left = sizeof out;
    ASSERT_NE(iconv(converter, &in_cursor, &in_left, &out_cursor, &out_left), static_cast<std::size_t>(-1));
    // iconv has moved out_cursor past the last byte it wrote, so the range holds just the
    // converted character.
    EXPECT_EQ(kCodePage437Utf8[code], std::string(out, out_cursor)) << code;
  }
  iconv_close(converter);
}

}  // namespace
}  // namespace quorvane::platform
