// --style auto over its own output: the habits read from a program laid out
// in them are the same habits, and a second pass changes nothing; a program
// written consistently in one of the habits comes back byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "format/habits.h"
#include "format/style.h"
#include "rules/dialect.h"
#include "session/reformat_text.h"
#include "support/temp_directory.h"

namespace quorvane::session {
namespace {

namespace fs = std::filesystem;
using rules::Dialect;

// Starts from the dialect's default style, sets the line end the caller asks for, and lays the
// habits read from the bytes over that. The same bytes must be read in the dialect they are later
// laid out in.
format::Style AutoStyle(const std::string& bytes, Dialect dialect, format::LineEndStyle end) {
  format::Style base = format::DefaultStyle(dialect);
  base.end_of_line = end;
  return format::WithHabits(base, format::ReadHabits(bytes, dialect));
}

// Each call starts with a fresh indent state, so blocks left open by one program cannot indent the
// next.
ReformatResult LaidOut(const std::string& bytes, const format::Style& style) {
  rules::IndentState state;
  return ReformatText(bytes, style, state);
}

// Sorted because directory_iterator gives no fixed order. It does not descend into subdirectories,
// which is why the caller names each "expected" folder on its own.
std::vector<fs::path> FilesOf(const fs::path& directory) {
  std::vector<fs::path> paths;
  for (const fs::directory_entry& entry : fs::directory_iterator(directory)) {
    if (entry.is_regular_file()) paths.push_back(entry.path());
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

TEST(SessionHabitsIdempotence, EverySampleAndSeedHoldsUnderItsOwnHabits) {
  const fs::path source(QUORVANE_SOURCE_DIR);
  std::vector<fs::path> inputs;
  for (const fs::path& folder : {source / "samples", source / "samples" / "expected", source / "samples" / "xbase",
                                 source / "samples" / "xbase" / "expected", source / "tests" / "fuzz" / "corpus" / "xbase_rules",
                                 source / "tests" / "fuzz" / "corpus" / "session_run"}) {
    for (const fs::path& path : FilesOf(folder)) inputs.push_back(path);
  }
  // Keeps the test from passing over empty folders without having checked anything.
  ASSERT_GT(inputs.size(), 10u);
  for (const fs::path& path : inputs) {
    // A session_run seed shorter than two bytes becomes an empty program below, because substr(2)
    // on it would throw. The empty program still goes through the checks.
    std::string bytes = testing::ReadBytes(path);
    // The session fuzzer's first two bytes choose a fault and the dialect.
    if (path.parent_path().filename() == "session_run") bytes = bytes.size() >= 2 ? bytes.substr(2) : "";
    for (const Dialect dialect : {Dialect::kDbase, Dialect::kXbase}) {
      for (const format::LineEndStyle end : {format::LineEndStyle::kCrLf, format::LineEndStyle::kLf}) {
        SCOPED_TRACE(path.string() + (dialect == Dialect::kXbase ? " xbase" : " dbase") +
                     (end == format::LineEndStyle::kLf ? " lf" : " crlf"));
        const format::Style style = AutoStyle(bytes, dialect, end);
        const ReformatResult first = LaidOut(bytes, style);
        format::Style plain = format::DefaultStyle(dialect);
        plain.end_of_line = end;
        // Whether a program stops must depend on its text and not on its layout, so the default
        // style serves as the measure. A program that stops has no finished output to read habits
        // from and is left out of the rest.
        EXPECT_EQ(first.stop.has_value(), LaidOut(bytes, plain).stop.has_value())
            << "habits stop a program where the default style stops it";
        if (first.stop) continue;
        const format::Style again = AutoStyle(first.text, dialect, end);
        EXPECT_EQ(again.unit, style.unit) << "the output shows the habits it was laid out in";
        EXPECT_EQ(again.routine_body, style.routine_body);
        EXPECT_EQ(again.routine_offset, style.routine_offset);
        EXPECT_EQ(again.trim_trailing_whitespace, style.trim_trailing_whitespace);
        EXPECT_EQ(again.comment_column, style.comment_column);
        EXPECT_EQ(again.preprocessor, style.preprocessor);
        EXPECT_EQ(again.continuation, style.continuation);
        // dBASE's OTHERWISE stays at its arm's depth when CASE goes to the
        // column of DO CASE, so only xBase shows the CASE habit again.
        if (dialect == Dialect::kXbase) {
          EXPECT_EQ(again.case_indent, style.case_indent);
        }
        // Uses the style of the first pass and not the one read back, because in dBASE the two may
        // differ in case_indent.
        EXPECT_EQ(LaidOut(first.text, style).text, first.text) << "a second pass changes nothing";
      }
    }
  }
}

// Programs written throughout in one habit: --style auto leaves each as it is.
TEST(SessionHabitsIdempotence, AProgramConsistentInItsHabitsComesBackByteForByte) {
  // Each program shows one combination of habits. In the third, "\t  ? 1" is one tab for the
  // routine's body plus one level of two blanks, so the two must be kept apart. In the fifth, the
  // argument 1 stands in column 11, and the ten blanks of the next line put the 2 under it.
  const struct {
    const char* name;
    const char* program;
  } cases[] = {
      {"two blanks, CASE at DO CASE, body flat",
       "FUNCTION f( a )\r\nLOCAL b := 1\r\nDO CASE\r\nCASE a\r\n  b := 2\r\nOTHERWISE\r\n  IF b\r\n    b := 3\r\n  ENDIF\r\n"
       "ENDCASE\r\nRETURN b\r\n"},
      {"tabs, CASE one tab in, body indented",
       "PROCEDURE p\r\n\tDO CASE\r\n\t\tCASE a\r\n\t\t\t? 1\r\n\tENDCASE\r\n\tRETURN\r\n"},
      {"a tab for the body, then two blanks",
       "FUNCTION f\r\n\tIF a\r\n\t  ? 1\r\n\tENDIF\r\n\tRETURN 1\r\n"},
      {"four blanks with comments in column 1",
       "DO WHILE .T.\r\n* the loop's reason\r\n    IF a\r\n* and the test's\r\n        EXIT\r\n    ENDIF\r\nENDDO\r\n"},
      {"continuation lines under their first argument",
       "IF a\r\n  x := f( 1, ;\r\n          2 )\r\nENDIF\r\n"},
      {"'#' lines indented with the code",
       "IF a\r\n   #ifdef X\r\n   ? 1\r\n   #endif\r\nENDIF\r\n"},
      {"prefix-only lines empty",
       "IF a\r\n   ? 1\r\n\r\n   ? 2\r\nENDIF\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The style comes from the very program it is applied to, so a habit read wrongly shows up as
    // a changed byte.
    const ReformatResult result = LaidOut(c.program, AutoStyle(c.program, Dialect::kXbase, format::LineEndStyle::kCrLf));
    ASSERT_FALSE(result.stop.has_value());
    EXPECT_EQ(result.text, c.program);
  }
}

}  // namespace
}  // namespace quorvane::session
