#include "session/packed_lines.h"

#include <new>

#include "session/reformat_rules.h"

namespace quorvane::session {

void PackedLines::Clear() {
  text_.clear();
  lengths_.clear();
  marks_.clear();
  long_lengths_.clear();
}

void PackedLines::Reserve(std::size_t bytes) {
  try {
    text_.reserve(bytes);
  } catch (const std::exception&) {
    // Only a hint: the lines may still fit as they come.
  }
}

void PackedLines::Add(std::string_view line) {
  BeginLine().append(line);
  EndLine();
}

void PackedLines::EndLine() {
  text_.erase(line_start_, LeadingBlanks(std::string_view(text_).substr(line_start_)));
  const std::string_view line(text_.data() + line_start_, text_.size() - line_start_);
  if (line.size() >= kLongLine) {
    long_lengths_.push_back(line.size());
    lengths_.push_back(kLongLine);
  } else {
    lengths_.push_back(static_cast<std::uint32_t>(line.size()));
  }
  marks_.push_back(TakesBlankAfterAt(line) ? kAtBit : 0);
}

std::string_view PackedLines::Line(std::size_t index) const {
  std::string_view found;
  ForEach([&](std::size_t i, std::string_view text) {
    if (i == index) found = text;
    return i < index;
  });
  return found;
}

void PackedLines::SetIndent(std::size_t index, std::size_t blanks) {
  if (blanks > kIndentBits) throw std::bad_alloc();
  marks_[index] = (marks_[index] & kAtBit) | static_cast<std::uint32_t>(blanks);
}

}  // namespace quorvane::session
