/*
 * Table-driven checks of the two halves of a file name in a patch header: PatchPath turns a path
 * of the given style into one with forward slashes, and PatchHeaderName decides whether a name
 * stands bare, is followed by a TAB or goes in quotes. The tests run them apart: the names quoted
 * here already carry their a/ or b/ prefix, while PatchPath's results have none.
 */
#include "session/patch_name.h"

#include <gtest/gtest.h>

namespace quorvane::session {
namespace {

// The quoted forms are the ones git writes for these names, octal for every
// byte that is not printable ASCII, UTF-8 too.
TEST(SessionPatchName, QuotedAsGitQuotesAndATabAfterABlank) {
  // A blank inside an otherwise plain name brings only the TAB, a trailing one brings quotes
  // instead. Octal takes three digits: 0x9a is 2*64 + 3*8 + 2, hence 232. That literal is split in
  // two because the F after it would be read as another hex digit.
  const struct {
    const char* what;
    std::string name;
    std::string header;
  } cases[] = {
      {"a plain name", "a/SUB/A.PRG", "a/SUB/A.PRG"},
      {"a leading dash", "a/-A.PRG", "a/-A.PRG"},
      {"a blank", "a/MY PROG.PRG", "a/MY PROG.PRG\t"},
      {"a blank in a directory", "b/OLD CODE/A.PRG", "b/OLD CODE/A.PRG\t"},
      {"a blank at the end", "a/A.PRG ", "\"a/A.PRG \""},
      {"a byte that is not UTF-8", "a/PR\x9a" "FUNG.PRG", "\"a/PR\\232FUNG.PRG\""},
      {"UTF-8", "a/\xc3\xa9T\xc3\xa9.PRG", "\"a/\\303\\251T\\303\\251.PRG\""},
      {"C escapes", "a/\a\b\t\n\v\f\r.PRG", "\"a/\\a\\b\\t\\n\\v\\f\\r.PRG\""},
      {"other controls in octal", std::string("a/\x01\x1b\x7f", 5) + ".PRG", "\"a/\\001\\033\\177.PRG\""},
      {"a double quote", "a/SAY \"HI\".PRG", "\"a/SAY \\\"HI\\\".PRG\""},
      {"a backslash", "a/C:\\A.PRG", "\"a/C:\\\\A.PRG\""},
      {"a quoted name with a blank needs no TAB", "a/A B\tC.PRG", "\"a/A B\\tC.PRG\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(PatchHeaderName(c.name), c.header);
  }
}

TEST(SessionPatchName, PathsAreRelativeWithSlashesAndNoEmptyOrDotSteps) {
  using platform::PathStyle;
  // Backslashes separate steps only under kWindows. A leading slash and a leading ".." are kept,
  // so a result may still point outside the current directory.
  const struct {
    std::string path;
    PathStyle style;
    std::string patch_path;
  } cases[] = {
      {"A.PRG", PathStyle::kPosix, "A.PRG"},
      {"SUB/A.PRG", PathStyle::kPosix, "SUB/A.PRG"},
      {"./A.PRG", PathStyle::kPosix, "A.PRG"},
      {"./SUB//./A.PRG", PathStyle::kPosix, "SUB/A.PRG"},
      {".hidden/A.PRG", PathStyle::kPosix, ".hidden/A.PRG"},
      {"../OTHER/A.PRG", PathStyle::kPosix, "../OTHER/A.PRG"},  // left for the tools to refuse
      {"/ROOT/A.PRG", PathStyle::kPosix, "/ROOT/A.PRG"},
      {"//ROOT/./A.PRG", PathStyle::kPosix, "/ROOT/A.PRG"},
      {"C:\\A.PRG", PathStyle::kPosix, "C:\\A.PRG"},  // a backslash is part of a POSIX name
      {"SUB\\DEEP\\A.PRG", PathStyle::kWindows, "SUB/DEEP/A.PRG"},
      {".\\SUB/A.PRG", PathStyle::kWindows, "SUB/A.PRG"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(PatchPath(c.path, c.style), c.patch_path);
  }
}

}  // namespace
}  // namespace quorvane::session
