#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <string_view>
#include <vector>

#include "files/text_buffer.h"
#include "session/reformat_rules.h"

namespace quorvane::session {

// The lines of the file in hand, kept in one buffer rather than a string
// each: their bytes one after the other, and per line its length and what
// the passes decided for it: the blanks before it, and whether the "@" rule
// puts a blank after its first byte. Eight bytes a line besides the text
// itself, and one allocation a file when the text fits the room reserved.
class PackedLines {
 public:
  void Clear();
  // Room for `bytes` of text, so a file's lines fit without moving; a hint.
  void Reserve(std::size_t bytes);
  // Stores `line`, which has files::kCopySlack readable bytes after it (as
  // a line TextFile::TakeLineInBuffer gives has), with its leading blanks (0
  // to 32) taken off, as StripBlanks does, and its "@" rule noted, not
  // applied; gives the line as stored, valid while no further line is added.
  // Throws std::bad_alloc when there is no room for it.
  std::string_view Add(std::string_view line) {
    if (!line.empty() && static_cast<unsigned char>(line[0]) <= 32) {
      line.remove_prefix(LeadingBlanks(line));
    }
    line_start_ = text_.size();
    text_.append_from_slack(line.data(), line.size());
    return EndLine();
  }
  // Or the caller appends the line's bytes to the buffer BeginLine gives,
  // then EndLine stores it as Add does.
  files::TextBuffer& BeginLine() {
    line_start_ = text_.size();
    return text_;
  }
  std::string_view EndLine() {
    if (text_.size() > line_start_ && static_cast<unsigned char>(text_.data()[line_start_]) <= 32) {
      DropLeadingBlanks();
    }
    const std::string_view line(text_.data() + line_start_, text_.size() - line_start_);
    Note(line);
    return line;
  }
  std::size_t size() const { return records_.size(); }

  // Calls `visit(text, blanks, blank_after_at)` for each line in order: its
  // stored text (with files::kCopySlack readable bytes after it), the blanks
  // it takes before it and whether the "@" rule applies to it.
  template <typename Visit>
  void ForEach(Visit visit) const;
  // The same while `visit` gives true.
  template <typename Visit>
  void ForEachWhile(Visit visit) const;

  // Throws std::bad_alloc for more blanks than a line can note.
  void SetIndent(std::size_t index, std::size_t blanks) {
    if (blanks > kIndentBits) throw std::bad_alloc();
    Record& record = records_[index];
    record.mark = (record.mark & kAtBit) | static_cast<std::uint32_t>(blanks);
  }

 private:
  struct Record {
    std::uint32_t length;  // kLongLine: kept in long_lengths_
    std::uint32_t mark;    // kAtBit, and the blanks before the line
  };
  static constexpr std::uint32_t kLongLine = 0xFFFFFFFF;
  static constexpr std::uint32_t kAtBit = 0x80000000;
  static constexpr std::uint32_t kIndentBits = 0x7FFFFFFF;

  void DropLeadingBlanks();
  void Note(std::string_view line) {
    const std::uint32_t mark = TakesBlankAfterAt(line) ? kAtBit : 0;
    if (line.size() >= kLongLine) {
      NoteLongLine(line.size(), mark);
    } else {
      records_.push_back({static_cast<std::uint32_t>(line.size()), mark});
    }
  }
  void NoteLongLine(std::size_t length, std::uint32_t mark);

  files::TextBuffer text_;
  std::size_t line_start_ = 0;
  std::vector<Record> records_;
  std::vector<std::uint64_t> long_lengths_;  // in line order, for lines of 4 GiB and more
};

template <typename Visit>
void PackedLines::ForEach(Visit visit) const {
  const char* text = text_.data();
  std::size_t next_long = 0;
  for (const Record& record : records_) {
    const std::size_t length = record.length == kLongLine ? long_lengths_[next_long++] : record.length;
    visit(std::string_view(text, length), record.mark & kIndentBits, (record.mark & kAtBit) != 0);
    text += length;
  }
}

template <typename Visit>
void PackedLines::ForEachWhile(Visit visit) const {
  const char* text = text_.data();
  std::size_t next_long = 0;
  for (const Record& record : records_) {
    const std::size_t length = record.length == kLongLine ? long_lengths_[next_long++] : record.length;
    if (!visit(std::string_view(text, length), record.mark & kIndentBits, (record.mark & kAtBit) != 0)) {
      return;
    }
    text += length;
  }
}

}  // namespace quorvane::session
