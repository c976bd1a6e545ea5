#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <string_view>
#include <vector>

#include "files/text_buffer.h"
#include "rules/dbase_rules.h"

namespace quorvane::session {

// The lines of the file in hand, kept in one buffer rather than a string
// each: their bytes one after the other, and per line its length and what
// the passes decided for it: its prefix (a number the engine gives it: the
// blanks before it by default; see ReformatEngine::NotedOf), and whether the
// "@" rule puts a blank after its first byte. Eight bytes a line besides the text
// itself, and one allocation a file when the text fits the room reserved.
class PackedLines {
 public:
  void Clear();
  // Room for `bytes` of text, so a file's lines fit without moving; a hint.
  void Reserve(std::size_t bytes);
  // Stores `line`, which has files::kCopySlack readable bytes after it (as
  // a line LineReader::TakeLineInBuffer gives has), with its leading blanks (0
  // to 32) taken off, as rules::StripBlanks does, and its "@" rule noted, not
  // applied; gives the line as stored, valid while no further line is added.
  // Throws std::bad_alloc when there is no room for it.
  std::string_view Add(std::string_view line) {
    if (!line.empty() && static_cast<unsigned char>(line[0]) <= 32) {
      line.remove_prefix(rules::LeadingBlanks(line));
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
  // The same for a line that may have to be written as it stands (in a TEXT
  // block, between BEGINDUMP and ENDDUMP): stored with its leading blanks,
  // which the layout still takes off unless SetKept says otherwise. Gives
  // the line without them, as the rules take it.
  std::string_view AddWhole(std::string_view line) {
    line_start_ = text_.size();
    text_.append_from_slack(line.data(), line.size());
    return EndWholeLine();
  }
  std::string_view EndWholeLine() {
    std::string_view line(text_.data() + line_start_, text_.size() - line_start_);
    const std::size_t blanks = rules::LeadingBlanks(line);
    NoteWhole(line, line.substr(blanks));
    last_lead_ = blanks;
    return line.substr(blanks);
  }
  // The leading bytes the last line stored whole began with: just before
  // the line EndWholeLine or AddWhole gave.
  std::size_t last_lead() const { return last_lead_; }
  // The line at `index`, stored whole, is written byte for byte: no blanks,
  // no "@" blank.
  void SetKept(std::size_t index) { records_[index].mark = kWholeBit | kKeptBit; }

  // Where the next line will be stored, to go over the lines from there.
  struct Position {
    std::size_t line = 0;
    std::size_t text = 0;
    std::size_t long_line = 0;
  };
  Position End() const { return {records_.size(), text_.size(), long_lengths_.size()}; }
  // Calls `visit(index, line, lead)` for each line from `from` on, the line
  // as the rules take it (without its leading blanks) and, for a line stored
  // whole, those blanks.
  template <typename Visit>
  void ForEachFrom(Position from, Visit visit) const;
  std::size_t size() const { return records_.size(); }

  // Calls `visit(text, prefix, blank_after_at)` for each line in order: its
  // stored text (with files::kCopySlack readable bytes after it), the prefix
  // noted for it (0 for a kept line) and whether the "@" rule applies to it.
  template <typename Visit>
  void ForEach(Visit visit) const;
  // The same while `visit` gives true.
  template <typename Visit>
  void ForEachWhile(Visit visit) const;

  // Calls `visit(prefix, blank_after_at, kept)` for each line in order:
  // the prefix noted for it, whether the "@" rule applies, and whether it is written as
  // stored (then with neither).
  template <typename Visit>
  void ForEachStart(Visit visit) const {
    for (const Record& record : records_) {
      const bool kept = (record.mark & kKeptBit) != 0;
      visit(kept ? 0 : std::size_t{record.mark & kIndentBits}, !kept && (record.mark & kAtBit) != 0, kept);
    }
  }

  // The line at `index` is written without the "@" rule's blank.
  void DropBlankAfterAt(std::size_t index) { records_[index].mark &= ~kAtBit; }

  // Notes the line's prefix; throws std::bad_alloc for more than a line can note.
  void SetIndent(std::size_t index, std::size_t prefix) {
    if (prefix > kIndentBits) throw std::bad_alloc();
    Record& record = records_[index];
    record.mark = (record.mark & (kAtBit | kWholeBit)) | static_cast<std::uint32_t>(prefix);
  }

 private:
  struct Record {
    std::uint32_t length;  // kLongLine: kept in long_lengths_
    std::uint32_t mark;    // kAtBit, kWholeBit, kKeptBit, and the prefix noted
  };
  static constexpr std::uint32_t kLongLine = 0xFFFFFFFF;
  static constexpr std::uint32_t kAtBit = 0x80000000;
  static constexpr std::uint32_t kWholeBit = 0x40000000;  // stored with its leading blanks
  static constexpr std::uint32_t kKeptBit = 0x20000000;   // written as stored
  static constexpr std::uint32_t kIndentBits = 0x1FFFFFFF;

  void DropLeadingBlanks();
  void Note(std::string_view line) {
    const std::uint32_t mark = rules::TakesBlankAfterAt(line) ? kAtBit : 0;
    if (line.size() >= kLongLine) {
      NoteLongLine(line.size(), mark);
    } else {
      records_.push_back({static_cast<std::uint32_t>(line.size()), mark});
    }
  }
  void NoteLongLine(std::size_t length, std::uint32_t mark);
  void NoteWhole(std::string_view whole, std::string_view stripped) {
    const std::uint32_t mark = kWholeBit | (rules::TakesBlankAfterAt(stripped) ? kAtBit : 0);
    if (whole.size() >= kLongLine) {
      NoteLongLine(whole.size(), mark);
    } else {
      records_.push_back({static_cast<std::uint32_t>(whole.size()), mark});
    }
  }

  files::TextBuffer text_;
  std::size_t line_start_ = 0;
  std::size_t last_lead_ = 0;
  std::vector<Record> records_;
  std::vector<std::uint64_t> long_lengths_;  // in line order, for lines of 4 GiB and more
};

template <typename Visit>
void PackedLines::ForEach(Visit visit) const {
  ForEachWhile([&](std::string_view text, std::size_t blanks, bool blank_after_at) {
    visit(text, blanks, blank_after_at);
    return true;
  });
}

template <typename Visit>
void PackedLines::ForEachWhile(Visit visit) const {
  const char* text = text_.data();
  std::size_t next_long = 0;
  for (const Record& record : records_) {
    const std::size_t length = record.length == kLongLine ? long_lengths_[next_long++] : record.length;
    std::string_view line(text, length);
    text += length;
    std::size_t blanks = record.mark & kIndentBits;
    bool blank_after_at = (record.mark & kAtBit) != 0;
    if ((record.mark & kWholeBit) != 0) [[unlikely]] {
      if ((record.mark & kKeptBit) != 0) {
        blanks = 0;
        blank_after_at = false;
      } else {
        line.remove_prefix(rules::LeadingBlanks(line));
      }
    }
    if (!visit(line, blanks, blank_after_at)) return;
  }
}

template <typename Visit>
void PackedLines::ForEachFrom(Position from, Visit visit) const {
  const char* text = text_.data() + from.text;
  std::size_t next_long = from.long_line;
  for (std::size_t index = from.line; index < records_.size(); ++index) {
    const Record& record = records_[index];
    const std::size_t length = record.length == kLongLine ? long_lengths_[next_long++] : record.length;
    std::string_view line(text, length);
    text += length;
    std::string_view lead;
    if ((record.mark & kWholeBit) != 0) {
      lead = line.substr(0, rules::LeadingBlanks(line));
      line.remove_prefix(lead.size());
    }
    visit(index, line, lead);
  }
}

}  // namespace quorvane::session
