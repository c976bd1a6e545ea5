// Every sample under styles that set each key otherwise than the default, in
// both dialects: a second pass changes nothing, and nothing but the lines'
// starts changes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "format/style.h"
#include "rules/dbase_rules.h"
#include "session/reformat_text.h"

namespace quorvane::format {
namespace {

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The lines as a run reads them here: ended by CR LF, a lone CR or LF.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t at = text.find_first_of("\r\n"); at != std::string::npos; at = text.find_first_of("\r\n", start)) {
    lines.push_back(text.substr(start, at - start));
    start = at + (text.compare(at, 2, "\r\n") == 0 ? 2 : 1);
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// A line without its start: its leading bytes 0 to 32 off and, as the "@"
// rule writes it, a blank after a leading "@".
std::string WithoutStart(std::string line) {
  line.erase(0, rules::LeadingBlanks(line));
  if (rules::TakesBlankAfterAt(line)) line.insert(1, 1, ' ');
  return line;
}

std::vector<Style> StylesOf(rules::Dialect dialect) {
  std::vector<Style> styles;
  const auto add = [&](void (*set)(Style&)) {
    Style style = DefaultStyle(dialect);
    set(style);
    styles.push_back(style);
  };
  add([](Style& s) { s.unit = {IndentKind::kTab, 8}; });
  add([](Style& s) { s.unit.width = 2; });
  add([](Style& s) { s.case_indent = false; });
  add([](Style& s) { s.routine_body = RoutineBody::kFlat; });
  add([](Style& s) {
    s.routine_body = RoutineBody::kOffset;
    s.routine_offset = {IndentKind::kTab, 8};
    s.unit.width = 2;
  });
  add([](Style& s) { s.comment_column = CommentColumn::kKeep; });
  add([](Style& s) { s.preprocessor = Preprocessor::kKeep; });
  add([](Style& s) { s.continuation = Continuation::kKeep; });
  add([](Style& s) { s.trim_trailing_whitespace = true; });
  add([](Style& s) {
    s.unit = {IndentKind::kTab, 8};
    s.case_indent = false;
    s.routine_body = RoutineBody::kOffset;
    s.routine_offset = {IndentKind::kBlanks, 4};
    s.comment_column = CommentColumn::kKeep;
    s.preprocessor = Preprocessor::kKeep;
    s.continuation = Continuation::kKeep;
    s.trim_trailing_whitespace = true;
  });
  return styles;
}

TEST(FormatStyleSamples, EveryStyleHoldsUnderItsOwnOutputAndMovesOnlyStarts) {
  std::vector<std::filesystem::path> samples;
  for (const char* folder : {"", "xbase"}) {
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(QUORVANE_SAMPLES_DIR) / folder)) {
      if (entry.is_regular_file()) samples.push_back(entry.path());
    }
  }
  ASSERT_GE(samples.size(), 2u);
  for (const std::filesystem::path& sample : samples) {
    const std::string input = ReadFile(sample);
    for (const rules::Dialect dialect : {rules::Dialect::kDbase, rules::Dialect::kXbase}) {
      rules::IndentState plain_state;
      const bool stops = session::ReformatText(input, DefaultStyle(dialect), plain_state).stop.has_value();
      const std::vector<Style> styles = StylesOf(dialect);
      for (std::size_t which = 0; which < styles.size(); ++which) {
        SCOPED_TRACE(sample.filename().string() + (dialect == rules::Dialect::kXbase ? " xbase" : " dbase") +
                     ", style " + std::to_string(which));
        rules::IndentState state;
        const session::ReformatResult first = session::ReformatText(input, styles[which], state);
        ASSERT_EQ(first.stop.has_value(), stops) << "a style changes no verdict";
        if (stops) continue;
        rules::IndentState again_state;
        EXPECT_EQ(session::ReformatText(first.text, styles[which], again_state).text, first.text);
        // A run reads nothing from a Ctrl-Z on.
        const std::vector<std::string> before = SplitLines(input.substr(0, input.find('\x1A')));
        const std::vector<std::string> after = SplitLines(first.text);
        ASSERT_EQ(before.size(), after.size());
        for (std::size_t i = 0; i < before.size(); ++i) {
          if (after[i] == before[i]) continue;  // a kept line, or one already so
          EXPECT_EQ(WithoutStart(after[i]), WithoutStart(before[i])) << "line " << i + 1;
        }
      }
    }
  }
}

}  // namespace
}  // namespace quorvane::format
