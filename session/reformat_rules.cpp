#include "session/reformat_rules.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "files/failure_texts.h"
#include "files/run_error.h"

namespace quorvane::session {
namespace {

constexpr bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

constexpr std::string_view kIndentUnit = "   ";

// Only a to z change; bytes from 128 up stay as they are.
constexpr char UpperCased(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// The first characters of a line, upper-cased: enough for every keyword test,
// so a long line is never copied whole.
class KeywordCopy {
 public:
  explicit KeywordCopy(const std::string& line) : length_(std::min(line.size(), kLongest)) {
    for (std::size_t i = 0; i < length_; ++i) text_[i] = UpperCased(line[i]);
  }

  bool BeginsWith(std::string_view keyword) const {
    return keyword.size() <= length_ && std::string_view(text_.data(), keyword.size()) == keyword;
  }

 private:
  static constexpr std::size_t kLongest = 8;  // "DO WHILE"
  std::array<char, kLongest> text_{};
  std::size_t length_;
};

void RemoveIndent(IndentState& state, std::size_t blanks, std::size_t line_number) {
  if (state.IndentPrefix.size() < blanks) {
    throw files::RunError(files::failure_text::kIllegalFunctionCall,
                          {files::FailureStep::Reformat, files::DetailOf(line_number)});
  }
  state.IndentPrefix.resize(state.IndentPrefix.size() - blanks);
}

}  // namespace

void UpperCaseInPlace(std::string& text) {
  for (char& c : text) c = UpperCased(c);
}

std::size_t StripBlanks(std::string& text, unsigned flags) {
  std::size_t end = text.size();
  if (end == 0) return 0;
  if ((flags & StripTrailing) != 0) {
    while (end > 0 && IsBlank(text[end - 1])) --end;
    if (end == 0) return 0;
  }
  if ((flags & StripLeading) != 0) {
    std::size_t start = 0;
    while (start < end && IsBlank(text[start])) ++start;
    if (start == end) return 0;
    if (start > 0) std::copy(text.begin() + static_cast<std::ptrdiff_t>(start),
                             text.begin() + static_cast<std::ptrdiff_t>(end), text.begin());
    return end - start;
  }
  return end;
}

void ApplyAtSignRule(std::span<std::string> lines) {
  for (std::string& line : lines) {
    if (!line.empty() && line[0] == '@' && (line.size() == 1 || line[1] != ' ')) {
      line.insert(1, 1, ' ');
    }
  }
}

void IndentLines(std::span<std::string> lines, IndentState& state) {
  state.IndentPrefix.clear();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string& line = lines[i];
    const KeywordCopy keyword(line);
    const std::size_t line_number = i + 1;

    if (keyword.BeginsWith("ENDDO") || keyword.BeginsWith("ENDIF")) {
      RemoveIndent(state, 3, line_number);
    } else if (keyword.BeginsWith("ENDCASE")) {
      RemoveIndent(state, 6, line_number);
    } else if (keyword.BeginsWith("ELSE")) {
      RemoveIndent(state, 3, line_number);
    } else if (keyword.BeginsWith("CASE") && !state.CaseOpenFlag) {
      RemoveIndent(state, 3, line_number);
    }
    state.CaseOpenFlag = false;

    line.insert(0, state.IndentPrefix);

    if (keyword.BeginsWith("DO WHILE") || keyword.BeginsWith("IF") ||
        keyword.BeginsWith("ELSE") || keyword.BeginsWith("CASE")) {
      state.IndentPrefix.append(kIndentUnit);
    } else if (keyword.BeginsWith("DO CASE")) {
      state.IndentPrefix.append(kIndentUnit);
      state.CaseOpenFlag = true;
    }
  }
}

}  // namespace quorvane::session
