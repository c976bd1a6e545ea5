#include "session/reformat_rules.h"

#include <algorithm>
#include <array>

#include "platform/ascii_case.h"

namespace quorvane::session {
namespace {

constexpr bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

constexpr std::size_t kIndentUnit = 3;

// The first characters of a line, upper-cased: enough for every keyword test,
// so a long line is never copied whole.
class KeywordCopy {
 public:
  explicit KeywordCopy(std::string_view line) : length_(std::min(line.size(), kLongest)) {
    for (std::size_t i = 0; i < length_; ++i) text_[i] = platform::AsciiUpper(line[i]);
  }

  bool BeginsWith(std::string_view keyword) const {
    return keyword.size() <= length_ && std::string_view(text_.data(), keyword.size()) == keyword;
  }
  // The character after the first `count`, or a blank at the end of the line.
  char After(std::size_t count) const { return count < length_ ? text_[count] : ' '; }

 private:
  static constexpr std::size_t kLongest = 8;  // "DO WHILE"
  std::array<char, kLongest> text_{};
  std::size_t length_;
};

// One row per keyword: what it takes off the prefix before its line takes
// the prefix, and what it adds after. No line begins with two of them.
struct KeywordRule {
  std::string_view keyword;
  std::size_t removes;          // blanks
  std::size_t adds;             // blanks
  bool sets_case_open;          // DO CASE
  bool keeps_prefix_when_open;  // the first CASE after a DO CASE removes nothing
};

constexpr std::array<KeywordRule, 8> kKeywordRules = {{
    {"DO WHILE", 0, kIndentUnit, false, false},
    {"DO CASE", 0, kIndentUnit, true, false},
    {"IF", 0, kIndentUnit, false, false},
    {"ELSE", kIndentUnit, kIndentUnit, false, false},
    {"CASE", kIndentUnit, kIndentUnit, false, true},
    {"ENDDO", kIndentUnit, 0, false, false},
    {"ENDIF", kIndentUnit, 0, false, false},
    {"ENDCASE", 2 * kIndentUnit, 0, false, false},
}};

const KeywordRule* RuleOf(const KeywordCopy& keyword) {
  // Every keyword begins with one of these; most lines begin otherwise.
  const char first = keyword.After(0);
  if (first != 'D' && first != 'I' && first != 'E' && first != 'C') return nullptr;
  for (const KeywordRule& rule : kKeywordRules) {
    if (keyword.BeginsWith(rule.keyword)) return &rule;
  }
  return nullptr;
}

// An empty line, or a comment that fills the line ("*", "&&", "NOTE"): such
// lines between a DO CASE and its first CASE leave that CASE where it belongs.
bool IsBlankOrComment(std::string_view line, const KeywordCopy& keyword) {
  if (std::all_of(line.begin(), line.end(), IsBlank)) return true;
  if (keyword.BeginsWith("*") || keyword.BeginsWith("&&")) return true;
  return keyword.BeginsWith("NOTE") && (keyword.After(4) == ' ' || keyword.After(4) == '\t');
}

}  // namespace

void UpperCaseInPlace(std::string& text) {
  for (char& c : text) c = platform::AsciiUpper(c);
}

std::size_t StripBlanks(std::string& text, unsigned flags) {
  std::size_t end = text.size();
  if (end == 0) return 0;
  if ((flags & StripTrailing) != 0) {
    while (end > 0 && IsBlank(text[end - 1])) --end;
    if (end == 0) return 0;
  }
  if ((flags & StripLeading) != 0) {
    const std::size_t start = LeadingBlanks(std::string_view(text).substr(0, end));
    if (start == end) return 0;
    if (start > 0) std::copy(text.begin() + static_cast<std::ptrdiff_t>(start),
                             text.begin() + static_cast<std::ptrdiff_t>(end), text.begin());
    return end - start;
  }
  return end;
}

std::size_t LeadingBlanks(std::string_view text) {
  std::size_t count = 0;
  while (count < text.size() && IsBlank(text[count])) ++count;
  return count;
}

bool TakesBlankAfterAt(std::string_view line) {
  return !line.empty() && line[0] == '@' && (line.size() == 1 || line[1] != ' ');
}

void ApplyAtSignRule(std::span<std::string> lines) {
  for (std::string& line : lines) {
    if (TakesBlankAfterAt(line)) line.insert(1, 1, ' ');
  }
}

std::optional<std::size_t> IndentPass::Next(std::string_view line) {
  ++line_number_;
  const KeywordCopy keyword(line);
  const KeywordRule* rule = RuleOf(keyword);

  if (rule != nullptr) {
    const bool keep = rule->keeps_prefix_when_open && state_.CaseOpenFlag;
    const std::size_t removes = keep ? 0 : rule->removes;
    if (depth_ < removes) {
      stop_ = IndentStop{line_number_, rule->keyword};
      return std::nullopt;
    }
    depth_ -= removes;
  }
  if (state_.CaseOpenFlag && (rule != nullptr || !IsBlankOrComment(line, keyword))) {
    state_.CaseOpenFlag = false;
  }
  const std::size_t indent = depth_;
  if (rule != nullptr) {
    depth_ += rule->adds;
    if (rule->sets_case_open) state_.CaseOpenFlag = true;
  }
  return indent;
}

std::optional<IndentStop> IndentLines(std::span<std::string> lines, IndentState& state) {
  IndentPass pass(state);
  for (std::string& line : lines) {
    const std::optional<std::size_t> indent = pass.Next(line);
    if (!indent) break;
    line.insert(0, *indent, ' ');
  }
  pass.Finish();
  return pass.stop();
}

}  // namespace quorvane::session
