/*
 * Empties the line store, reserves its text, and handles two cases of storing a line: leading
 * blanks and very long lines.
 */
#include "session/packed_lines.h"

#include <algorithm>

namespace quorvane::session {

void PackedLines::Clear() {
  text_.clear();
  records_.clear();
  long_lengths_.clear();
}

void PackedLines::Reserve(std::size_t bytes) { text_.reserve(bytes); }

void PackedLines::DropLeadingBlanks() {
  char* line = text_.data() + line_start_;
  const std::size_t length = text_.size() - line_start_;
  const std::size_t blanks = rules::LeadingBlanks(std::string_view(line, length));
  // The ranges overlap; copying forward works because EndLine calls this only with at least one
  // blank.
  std::copy(line + blanks, line + length, line);
  text_.resize_down(text_.size() - blanks);
}

void PackedLines::NoteLongLine(std::size_t length, std::uint32_t mark) {
  long_lengths_.push_back(length);
  records_.push_back({kLongLine, mark});
}

}  // namespace quorvane::session
