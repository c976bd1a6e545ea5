// Arbitrary bytes as one program under a style the first two bytes choose
// (each bit a key set otherwise than the default, the dialect among them):
// no crash and no sanitizer report; the style stops exactly where the
// default does; and a program that does not stop comes out the same when its
// output is laid out again, with nothing but the lines' starts changed.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "format/style.h"
#include "rules/dbase_rules.h"
#include "session/reformat_text.h"

namespace {

using quorvane::format::Style;

// Names the property that failed before the abort, for the crash report.
void Check(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "style_layout: %s\n", what);
  std::abort();
}

Style StyleOf(std::uint8_t low, std::uint8_t high) {
  using namespace quorvane::format;
  Style style = DefaultStyle((low & 1) != 0 ? quorvane::rules::Dialect::kXbase : quorvane::rules::Dialect::kDbase);
  if ((low & 2) != 0) style.unit = {IndentKind::kTab, 8};
  style.unit.width = 1 + (high & 7);
  style.case_indent = (low & 4) == 0;
  if ((low & 8) != 0) style.routine_body = RoutineBody::kFlat;
  if ((low & 16) != 0) {
    style.routine_body = RoutineBody::kOffset;
    style.routine_offset = (high & 8) != 0 ? IndentUnit{IndentKind::kTab, 8} : IndentUnit{IndentKind::kBlanks, 1 + (high >> 4 & 7)};
  }
  if ((low & 32) != 0) style.comment_column = CommentColumn::kKeep;
  if ((low & 64) != 0) style.preprocessor = Preprocessor::kKeep;
  if ((low & 128) != 0) style.continuation = Continuation::kKeep;
  style.trim_trailing_whitespace = (high & 128) != 0;
  style.end_of_line = LineEndStyle::kLf;  // every line end read as one
  return style;
}

// The lines as the LF rules read them: CR LF, a lone CR and LF each end one;
// a Ctrl-Z ends the program.
std::vector<std::string_view> SplitLines(std::string_view text) {
  text = text.substr(0, text.find('\x1A'));
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (std::size_t at = text.find_first_of("\r\n"); at != std::string_view::npos; at = text.find_first_of("\r\n", start)) {
    lines.push_back(text.substr(start, at - start));
    start = at + (text.substr(at, 2) == "\r\n" ? 2 : 1);
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// A line without its start: its NUL bytes dropped, as the reader drops them,
// its leading bytes 0 to 32 off, the "@" rule's blank put in.
std::string WithoutStart(std::string_view line) {
  std::string read;
  for (const char c : line) {
    if (c != '\0') read.push_back(c);
  }
  std::string text = read.substr(quorvane::rules::LeadingBlanks(read));
  if (quorvane::rules::TakesBlankAfterAt(text)) text.insert(1, 1, ' ');
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const Style style = StyleOf(data[0], data[1]);
  const std::string_view program(reinterpret_cast<const char*>(data + 2), size - 2);
  // A byte order mark after other bytes (blanks, NULs) is taken as the file's
  // and put at its start, which the check below that only starts change
  // cannot follow; the reader's tests and the idempotence tests hold it.
  if (program.find("\xEF\xBB\xBF", 1) != std::string_view::npos) return 0;
  Style default_style = quorvane::format::DefaultStyle(style.dialect);
  default_style.end_of_line = style.end_of_line;
  quorvane::rules::IndentState plain_state;
  const quorvane::session::ReformatResult plain = quorvane::session::ReformatText(program, default_style, plain_state);
  quorvane::rules::IndentState state;
  const quorvane::session::ReformatResult first = quorvane::session::ReformatText(program, style, state);
  Check(first.stop.has_value() == plain.stop.has_value(), "a style stops where the default does");
  if (first.stop) {
    Check(first.stop->line_number == plain.stop->line_number, "on the same line");
    return 0;
  }
  // The default style holds under its own output, whatever the bytes.
  quorvane::rules::IndentState plain_again_state;
  Check(quorvane::session::ReformatText(plain.text, default_style, plain_again_state).text == plain.text,
        "the default style changes nothing over its own output");
  quorvane::rules::IndentState again_state;
  Check(quorvane::session::ReformatText(first.text, style, again_state).text == first.text, "a second pass changes nothing");
  // A byte order mark is no part of the first line: it is put back before it.
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  std::string_view old_text = program;
  std::string_view new_text = first.text;
  if (old_text.starts_with(kByteOrderMark)) {
    Check(new_text.starts_with(kByteOrderMark), "the byte order mark kept");
    old_text.remove_prefix(kByteOrderMark.size());
    new_text.remove_prefix(kByteOrderMark.size());
  }
  const std::vector<std::string_view> before = SplitLines(old_text);
  const std::vector<std::string_view> after = SplitLines(new_text);
  Check(before.size() == after.size(), "as many lines");
  for (std::size_t i = 0; i < before.size(); ++i) {
    if (before[i] != after[i]) Check(WithoutStart(before[i]) == WithoutStart(after[i]), "only starts change");
  }
  return 0;
}
