/*
 * Keeps each open document's text with a table of line spans, and turns positions into byte
 * offsets and back through that table. Each change of the text splits it anew, since the spans are
 * plain offsets into it. UTF-16 characters are counted by stepping over whole UTF-8 sequences from
 * the line's start, while UTF-8 ones are bytes already.
 */
#include "lsp/document_store.h"

#include <algorithm>
#include <utility>

namespace quorvane::lsp {
namespace {

// The bytes of the UTF-8 sequence that begins with `lead`, and how many
// UTF-16 units it stands for; a byte that begins none is one unit alone.
struct Sequence {
  std::size_t bytes = 1;
  std::size_t units = 1;
};

Sequence SequenceAt(std::string_view line, std::size_t at) {
  const auto lead = static_cast<unsigned char>(line[at]);
  std::size_t bytes = 1;
  std::size_t units = 1;
  // Only the four-byte sequences lie beyond U+FFFF and take two UTF-16 units, a surrogate pair.
  if (lead >= 0xF0 && lead <= 0xF4) {
    bytes = 4;
    units = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    bytes = 3;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    bytes = 2;
  }
  // A sequence cut off by the line's end, or broken by a byte that does not continue it, counts as
  // one byte and one unit, so callers always move on.
  if (at + bytes > line.size()) return {};
  for (std::size_t next = 1; next < bytes; ++next) {
    if ((static_cast<unsigned char>(line[at + next]) & 0xC0) != 0x80) return {};
  }
  return {bytes, units};
}

}  // namespace

Document::Document(std::string text, std::int64_t version) : text_(std::move(text)), version_(version) {
  SplitLines();
}

void Document::SplitLines() {
  lines_.clear();
  std::size_t start = 0;
  const char end = text_.find('\n') == std::string::npos ? '\r' : '\n';
  for (std::size_t at = text_.find(end); at != std::string::npos; at = text_.find(end, start)) {
    // Looking back only when `at` is past `start` stays within this line, and within the text when
    // an LF is its first byte.
    const bool after_cr = end == '\n' && at > start && text_[at - 1] == '\r';
    // In "a\r\nb" the LF is at 2, so this line is {0, 1} and the last one, pushed after the loop,
    // is {3, 1}.
    lines_.push_back({start, at - start - (after_cr ? 1 : 0)});
    start = at + 1;
  }
  lines_.push_back({start, text_.size() - start});
}

std::vector<std::string_view> Document::Lines() const {
  std::vector<std::string_view> lines;
  lines.reserve(lines_.size());
  for (std::size_t index = 0; index < lines_.size(); ++index) lines.push_back(Line(index));
  return lines;
}

void Document::Replace(std::string text, std::int64_t version) {
  text_ = std::move(text);
  version_ = version;
  SplitLines();
}

void Document::Change(Position from, Position to, std::string_view text, PositionEncoding encoding) {
  const std::size_t begin = OffsetOf(from, encoding);
  // Both offsets are taken before the text changes, as the line spans fit only the old text.
  const std::size_t end = std::max(begin, OffsetOf(to, encoding));
  text_.replace(begin, end - begin, text);
  SplitLines();
}

std::size_t Document::OffsetOf(Position position, PositionEncoding encoding) const {
  if (position.line >= lines_.size()) return text_.size();
  const std::string_view line = Line(position.line);
  std::size_t byte = 0;
  if (encoding == PositionEncoding::kUtf8) {
    byte = std::min(position.character, line.size());
  } else {
    std::size_t units = 0;
    while (byte < line.size()) {
      const Sequence sequence = SequenceAt(line, byte);
      // A position inside a pair stays before it: with "a" and then a four-byte character,
      // character 2 stops at byte 1, since 1 + 2 > 2.
      if (units + sequence.units > position.character) break;
      units += sequence.units;
      byte += sequence.bytes;
    }
  }
  return lines_[position.line].start + byte;
}

std::size_t Document::CharacterAt(std::size_t index, std::size_t byte, PositionEncoding encoding) const {
  const std::string_view line = Line(index);
  byte = std::min(byte, line.size());
  if (encoding == PositionEncoding::kUtf8) return byte;
  std::size_t units = 0;
  for (std::size_t at = 0; at < byte;) {
    const Sequence sequence = SequenceAt(line, at);
    units += sequence.units;
    at += sequence.bytes;
  }
  return units;
}

// The counts carried over fit the text as it was at the last call, so the document must not change
// while a cursor is in use.
Position Document::PositionCursor::At(std::size_t offset) {
  const std::vector<LineSpan>& lines = document_.lines_;
  // The counts restart only when the line moves on; within a line they go on from the last offset.
  while (line_ + 1 < lines.size() && lines[line_ + 1].start <= offset) {
    ++line_;
    byte_ = 0;
    character_ = 0;
  }
  const std::string_view line = document_.Line(line_);
  const std::size_t byte = std::min(offset - lines[line_].start, line.size());
  if (encoding_ == PositionEncoding::kUtf8) return {line_, byte};
  while (byte_ < byte) {
    const Sequence sequence = SequenceAt(line, byte_);
    character_ += sequence.units;
    byte_ += sequence.bytes;
  }
  return {line_, character_};
}

Document& DocumentStore::Open(const std::string& uri, std::string text, std::int64_t version) {
  if (Document* open = Find(uri)) {
    // Replaced in place, so pointers from Find stay good until the document is closed; views of
    // its lines do not.
    open->Replace(std::move(text), version);
    return *open;
  }
  return documents_.emplace(uri, Document(std::move(text), version)).first->second;
}

Document* DocumentStore::Find(const std::string& uri) {
  const auto at = documents_.find(uri);
  return at == documents_.end() ? nullptr : &at->second;
}

bool DocumentStore::Close(const std::string& uri) { return documents_.erase(uri) != 0; }

}  // namespace quorvane::lsp
