#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane::session {

// The lines of the file in hand, kept in one buffer rather than a string
// each: their bytes one after the other, and per line its length and what
// the passes decided for it: the blanks before it, and whether the "@" rule
// puts a blank after its first byte. About eight bytes a line besides the
// text itself, and one allocation a file.
class PackedLines {
 public:
  void Clear();
  // Room for `bytes` of text, so a file's lines fit without moving; a hint.
  void Reserve(std::size_t bytes);
  // Stores a line; the "@" rule is noted, not applied.
  void Add(std::string_view line);
  // Or in place: the caller appends the line's bytes to the string BeginLine
  // gives, then EndLine stores it with its leading blanks (0 to 32) taken
  // off, as StripBlanks does, and its "@" rule noted.
  std::string& BeginLine() {
    line_start_ = text_.size();
    return text_;
  }
  void EndLine();
  std::size_t size() const { return lengths_.size(); }

  // Visits the lines in order while `visit(index, text)` gives true.
  template <typename Visit>
  void ForEach(Visit visit) const;
  // Line `index` (from 0), as stored: found by walking, for a stop's report.
  std::string_view Line(std::size_t index) const;

  // Throws std::bad_alloc for more blanks than a line can note.
  void SetIndent(std::size_t index, std::size_t blanks);
  std::size_t Indent(std::size_t index) const { return marks_[index] & kIndentBits; }
  bool BlankAfterAt(std::size_t index) const { return (marks_[index] & kAtBit) != 0; }

 private:
  static constexpr std::uint32_t kLongLine = 0xFFFFFFFF;  // length kept in long_lengths_
  static constexpr std::uint32_t kAtBit = 0x80000000;
  static constexpr std::uint32_t kIndentBits = 0x7FFFFFFF;

  std::string text_;
  std::size_t line_start_ = 0;
  std::vector<std::uint32_t> lengths_;
  std::vector<std::uint32_t> marks_;
  std::vector<std::uint64_t> long_lengths_;  // in line order, for lines of 4 GiB and more
};

template <typename Visit>
void PackedLines::ForEach(Visit visit) const {
  std::size_t offset = 0;
  std::size_t next_long = 0;
  for (std::size_t i = 0; i < lengths_.size(); ++i) {
    const std::size_t length = lengths_[i] == kLongLine ? long_lengths_[next_long++] : lengths_[i];
    if (!visit(i, std::string_view(text_.data() + offset, length))) return;
    offset += length;
  }
}

}  // namespace quorvane::session
