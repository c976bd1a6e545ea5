#include "lsp/message_reader.h"

#include <algorithm>
#include <string_view>

namespace quorvane::lsp {
namespace {

constexpr std::size_t kLongestEmptyLine = 3;  // LF CR LF after a line's text
constexpr std::string_view kLengthField = "content-length:";
constexpr std::size_t kReadSize = 64 * 1024;
constexpr std::size_t kKeptCapacity = 16 * kReadSize;

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Where the last "Content-Length:" of `block` begins, in any case; npos for none.
std::size_t LastLengthField(std::string_view block) {
  if (block.size() < kLengthField.size()) return std::string_view::npos;
  // The decrement sits in the test so that index 0 is tried and the unsigned index never wraps.
  // The field need not begin a line, and of two fields the last wins: lengths 5 then 7 give 7.
  for (std::size_t at = block.size() - kLengthField.size() + 1; at-- > 0;) {
    if (Lower(block[at]) != kLengthField[0]) continue;
    if (std::equal(kLengthField.begin(), kLengthField.end(), block.begin() + static_cast<std::ptrdiff_t>(at),
                   [](char wanted, char got) { return wanted == Lower(got); })) {
      return at;
    }
  }
  return std::string_view::npos;
}

// A few bytes of a field's value as they may be shown in a message.
std::string Shown(std::string_view value) {
  // Cutting to 24 bytes and masking what is not printable ASCII keeps a client's stray bytes out
  // of the error text.
  std::string shown(value.substr(0, 24));
  for (char& c : shown) {
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) c = '?';
  }
  return shown;
}

std::string OverlongHeader() { return "a header of over " + std::to_string(kMaxHeaderBytes) + " bytes"; }

// The empty line that ends a header block begun at `from`: where the
// block's text ends and the bytes after the empty line begin. A line ends
// at an LF, with or without a CR before it, so that a header written with
// LF alone is found (and refused) rather than run into the next frame.
struct EmptyLine {
  std::size_t block_end = 0;
  std::size_t after = 0;
  bool cr_lf = false;  // the block's last line and the empty line both end with CR LF
};

std::optional<EmptyLine> FindEmptyLine(std::string_view buffer, std::size_t from) {
  for (std::size_t at = buffer.find('\n', from); at != std::string_view::npos; at = buffer.find('\n', at + 1)) {
    if (at + 1 < buffer.size() && buffer[at + 1] == '\n') {
      const bool after_cr = at > from && buffer[at - 1] == '\r';
      return EmptyLine{after_cr ? at - 1 : at, at + 2, false};
    }
    if (at + 2 < buffer.size() && buffer[at + 1] == '\r' && buffer[at + 2] == '\n') {
      const bool after_cr = at > from && buffer[at - 1] == '\r';
      return EmptyLine{after_cr ? at - 1 : at, at + 3, after_cr};
    }
  }
  return std::nullopt;
}

// Whether a line of `block` ends with an LF that has no CR before it.
bool HasBareLineFeed(std::string_view block) {
  for (std::size_t at = block.find('\n'); at != std::string_view::npos; at = block.find('\n', at + 1)) {
    if (at == 0 || block[at - 1] != '\r') return true;
  }
  return false;
}

}  // namespace

std::optional<MessageReader::Header> MessageReader::FindHeader() const {
  const std::optional<EmptyLine> empty_line = FindEmptyLine(buffer_, start_);
  if (!empty_line) return std::nullopt;
  const std::size_t end = empty_line->block_end;
  Header header;
  header.header_end = empty_line->after - start_;
  if (end - start_ > kMaxHeaderBytes) {
    header.problem = OverlongHeader();
    return header;
  }
  const std::string_view block(buffer_.data() + start_, end - start_);
  const std::size_t field = LastLengthField(block);
  if (field == std::string_view::npos) {
    header.blank = block.find_first_not_of(" \t\r\n") == std::string_view::npos;
    header.problem = "the header has no Content-Length";
    return header;
  }
  std::string_view value = block.substr(field + kLengthField.size());
  value = value.substr(0, value.find_first_of("\r\n"));
  const std::size_t first = value.find_first_not_of(" \t");
  const std::size_t last = value.find_last_not_of(" \t");
  const std::string_view digits =
      first == std::string_view::npos ? std::string_view() : value.substr(first, last - first + 1);
  std::size_t size = 0;
  bool number = !digits.empty() && digits.size() <= 18;
  for (const char c : digits) {
    if (c < '0' || c > '9') {
      number = false;
      break;
    }
    size = size * 10 + static_cast<std::size_t>(c - '0');
  }
  if (!number) {
    header.problem = "Content-Length is not a number: '" + Shown(digits) + "'";
    return header;
  }
  header.body_size = size;
  if (!empty_line->cr_lf || HasBareLineFeed(block)) {
    // Its length is good, so its body is skipped and the next frame found.
    header.problem = "the header's lines must end with CR LF, not LF alone";
  }
  return header;
}

// Grows the buffer, reads straight into the new room, then trims to what came. Growing may move
// the buffer, so no view into it may be kept across a call. After a read of 0 the source is not
// asked again.
bool MessageReader::Fill() {
  if (at_end_) return false;
  const std::size_t old_size = buffer_.size();
  buffer_.resize(old_size + kReadSize);
  const std::size_t got = source_.ReadSome(buffer_.data() + old_size, kReadSize);
  buffer_.resize(old_size + std::min(got, kReadSize));
  if (got == 0) at_end_ = true;
  return got != 0;
}

void MessageReader::Compact() {
  if (start_ == buffer_.size()) {
    // Emptied after a big message: its room is given back rather than held.
    if (buffer_.capacity() > kKeptCapacity) {
      std::string().swap(buffer_);
    } else {
      buffer_.clear();
    }
    start_ = 0;
  } else if (start_ > kReadSize && start_ > buffer_.size() / 2) {
    buffer_.erase(0, start_);
    start_ = 0;
  }
}

FramedMessage MessageReader::Next() {
  for (;;) {
    if (const std::optional<Header> header = FindHeader()) {
      start_ += header->header_end;
      if (header->blank) continue;  // empty lines between messages
      if (!header->body_size) {
        Compact();
        return {FramedMessage::Kind::kBadFrame, {}, header->problem};
      }
      const std::size_t size = *header->body_size;
      if (!header->problem.empty()) return SkipBody(size, header->problem);
      if (size > max_body_) {
        return SkipBody(size, "a message of " + std::to_string(size) + " bytes is over the limit of " +
                                  std::to_string(max_body_));
      }
      while (buffer_.size() - start_ < size) {
        if (!Fill()) {
          buffer_.clear();
          start_ = 0;
          return {FramedMessage::Kind::kBadFrame, {}, "the input ends within a message"};
        }
      }
      FramedMessage message{FramedMessage::Kind::kMessage, buffer_.substr(start_, size), {}};
      start_ += size;
      Compact();
      return message;
    }
    if (buffer_.size() - start_ > kMaxHeaderBytes) return SkipOverlongHeader();
    if (!Fill()) {
      const bool stray = buffer_.find_first_not_of(" \t\r\n", start_) != std::string::npos;
      buffer_.clear();
      start_ = 0;
      if (stray) return {FramedMessage::Kind::kBadFrame, {}, "the input ends within a header"};
      return {};
    }
  }
}

FramedMessage MessageReader::SkipOverlongHeader() {
  const std::string problem = OverlongHeader();
  for (;;) {
    if (const std::optional<EmptyLine> empty_line = FindEmptyLine(buffer_, start_)) {
      start_ = empty_line->after;
      Compact();
      return {FramedMessage::Kind::kBadFrame, {}, problem};
    }
    // Only the bytes that may begin the empty line are kept.
    const std::size_t keep = std::min(kLongestEmptyLine - 1, buffer_.size() - start_);
    buffer_.erase(0, buffer_.size() - keep);
    start_ = 0;
    if (!Fill()) {
      buffer_.clear();
      return {FramedMessage::Kind::kBadFrame, {}, problem};
    }
  }
}

// Discards the body piece by piece, never holding it whole. With 100000 bytes to skip and 40000
// buffered, the first turn leaves 60000 to read. Input that ends early still reports the given
// problem.
FramedMessage MessageReader::SkipBody(std::size_t size, std::string problem) {
  std::size_t left = size;
  for (;;) {
    const std::size_t take = std::min(left, buffer_.size() - start_);
    start_ += take;
    left -= take;
    Compact();
    if (left == 0 || !Fill()) break;
  }
  return {FramedMessage::Kind::kBadFrame, {}, std::move(problem)};
}

bool MessageReader::HasFrameBegun() const {
  return buffer_.find_first_not_of(" \t\r\n", start_) != std::string::npos;
}

// True only when Next can return a frame without reading. Blank headers and oversized bodies give
// false, as passing them may mean waiting for input.
bool MessageReader::HasWholeFrameBuffered() const {
  const std::optional<Header> header = FindHeader();
  if (!header || header->blank) return false;
  if (!header->body_size) return true;
  return *header->body_size <= max_body_ && buffer_.size() - start_ - header->header_end >= *header->body_size;
}

}  // namespace quorvane::lsp
