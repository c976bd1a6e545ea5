#include "session/packed_lines.h"

namespace quorvane::session {

void PackedLines::Clear() {
  text_.clear();
  records_.clear();
  long_lengths_.clear();
}

void PackedLines::Reserve(std::size_t bytes) {
  try {
    text_.reserve(bytes);
  } catch (const std::exception&) {
    // Only a hint: the lines may still fit as they come.
  }
}

void PackedLines::DropLeadingBlanks() {
  text_.erase(line_start_, LeadingBlanks(std::string_view(text_).substr(line_start_)));
}

void PackedLines::NoteLongLine(std::size_t length, std::uint32_t mark) {
  long_lengths_.push_back(length);
  records_.push_back({kLongLine, mark});
}

}  // namespace quorvane::session
