/*
 * Compares patches byte for byte with the unified format: hunk ranges, three lines of context, the
 * marker for a missing last newline, and file names that need special treatment. The last test
 * checks that WriteUnifiedDiff, which hands the patch to a callback in pieces, yields the same
 * bytes as UnifiedDiff, which returns it whole.
 */
#include "session/unified_diff.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvane::session {
namespace {

TEST(SessionUnifiedDiff, HunksWithThreeLinesOfContextAndTheEndsOfFiles) {
  const struct {
    const char* what;
    std::string before;
    std::string after;
    std::string diff;
  } cases[] = {
      {"nothing changes", "a\nb\n", "a\nb\n", ""},
      {"the first line", "a\nb\nc\nd\ne\n", "A\nb\nc\nd\ne\n",
       "--- a/P\n+++ b/P\n@@ -1,4 +1,4 @@\n-a\n+A\n b\n c\n d\n"},
      {"two changes seven lines apart make two hunks", "1\n2\n3\n4\n5\n6\n7\n8\n9\n", "X\n2\n3\n4\n5\n6\n7\n8\nY\n",
       "--- a/P\n+++ b/P\n@@ -1,4 +1,4 @@\n-1\n+X\n 2\n 3\n 4\n@@ -6,4 +6,4 @@\n 6\n 7\n 8\n-9\n+Y\n"},
      {"six apart make one", "1\n2\n3\n4\n5\n6\n7\n8\n", "X\n2\n3\n4\n5\n6\n7\nY\n",
       "--- a/P\n+++ b/P\n@@ -1,8 +1,8 @@\n-1\n+X\n 2\n 3\n 4\n 5\n 6\n 7\n-8\n+Y\n"},
      {"a last line without its LF", "a\nb", "a\nb\r\n",
       "--- a/P\n+++ b/P\n@@ -1,2 +1,2 @@\n a\n-b\n\\ No newline at end of file\n+b\r\n"},
      {"another count of lines: the whole file", "a\rb\r", "a\r\nb\r\n",
       "--- a/P\n+++ b/P\n@@ -1,1 +1,2 @@\n-a\rb\r\n\\ No newline at end of file\n+a\r\n+b\r\n"},
      {"from nothing", "", "\r\n", "--- a/P\n+++ b/P\n@@ -0,0 +1,1 @@\n+\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(UnifiedDiff("P", c.before, c.after), c.diff);
  }
}

// A name with a space is followed by a tab, which marks where it ends.
TEST(SessionUnifiedDiff, NamesTheFileAsAPatchNamesIt) {
  EXPECT_EQ(UnifiedDiff("OLD CODE/A.PRG", "a\n", "b\n"),
            "--- a/OLD CODE/A.PRG\t\n+++ b/OLD CODE/A.PRG\t\n@@ -1,1 +1,1 @@\n-a\n+b\n");
  // Byte 0x9A is written in octal as \232 inside quotes. The literal is split because the F of
  // FUNG would otherwise be read as part of the hex escape.
  EXPECT_EQ(UnifiedDiff("PR\x9a" "FUNG.PRG", "a\n", "b\n"),
            "--- \"a/PR\\232FUNG.PRG\"\n+++ \"b/PR\\232FUNG.PRG\"\n@@ -1,1 +1,1 @@\n-a\n+b\n");
}

// A big patch is handed on in pieces that each end with a line and stay
// near a few hundred KiB, never as one string, and they make the same patch.
TEST(SessionUnifiedDiff, ABigPatchComesInPiecesOfWholeLines) {
  for (const bool same_count : {true, false}) {
    SCOPED_TRACE(same_count ? "paired lines" : "one hunk for the whole file");
    std::string before;
    std::string after;
    for (int i = 0; i < 100'000; ++i) {
      before += "? \"line " + std::to_string(i) + "\"\n";
      after += "   ? \"line " + std::to_string(i) + "\"\n";
    }
    // One extra line makes the counts 100,000 and 100,001, which forces the whole-file hunk.
    if (!same_count) after += "RETURN\n";
    std::vector<std::size_t> sizes;
    std::string joined;
    WriteUnifiedDiff("P", before, after, [&](std::string_view piece) {
      sizes.push_back(piece.size());
      EXPECT_EQ(piece.back(), '\n');
      joined += piece;
    });
    EXPECT_EQ(joined, UnifiedDiff("P", before, after));
    // Either patch is about 3.5 million bytes, so a single piece would mean nothing was split.
    EXPECT_GT(sizes.size(), 1u);
    for (const std::size_t size : sizes) EXPECT_LT(size, 300u * 1024);
  }
}

}  // namespace
}  // namespace quorvane::session
