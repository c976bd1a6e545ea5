/*
 * Splits blanks, text and line ends across block boundaries, handing a full block to the sink's
 * WriteOutBuffer only when more bytes follow. BeginLines must run first, as the copying assumes a
 * buffer.
 */
#include "files/line_sink.h"

#include <algorithm>
#include <new>

#include "files/failure_texts.h"

namespace quorvane::files {

void LineSink::BeginLines(FailureStep step) {
  if (!buffer_) {
    // The nothrow form gives null, so running out of memory stops the run as a RunError naming
    // `step`.
    buffer_.reset(new (std::nothrow) char[block_size_ + kCopySlack]);
    if (!buffer_) throw RunError(failure_text::kOutOfMemory, {step, 0});
  }
  count_ = 0;
}

void LineSink::Put(std::string_view bytes) {
  while (!bytes.empty()) {
    // WriteOutBuffer must zero count_, or no room appears and the loop never ends. With blocks of
    // 8 and 6 held, 5 bytes go in as 2, then 3.
    if (count_ == block_size_) WriteOutBuffer();
    const std::size_t room = std::min(block_size_ - count_, bytes.size());
    bytes.copy(buffer_.get() + count_, room);
    count_ += room;
    bytes.remove_prefix(room);
  }
}

void LineSink::PutBlanks(std::size_t count, char blank) {
  while (count > 0) {
    if (count_ == block_size_) WriteOutBuffer();
    const std::size_t room = std::min(block_size_ - count_, count);
    std::fill_n(buffer_.get() + count_, room, blank);
    count_ += room;
    count -= room;
  }
}

void LineSink::WriteStoredLineInParts(std::size_t leading_blanks, std::string_view text, bool blank_after_first) {
  if (!blank_after_first || text.empty()) {
    WriteLine(leading_blanks, text, {});
    return;
  }
  // A local array suffices: Put copies it before WriteLine returns.
  const char head[] = {text[0], ' '};
  WriteLine(leading_blanks, std::string_view(head, 2), text.substr(1));
}

void LineSink::WriteLine(std::size_t leading_blanks, std::string_view head, std::string_view tail) {
  static constexpr char kCrLf[] = {'\r', '\n'};
  PutBlanks(leading_blanks);
  Put(head);
  Put(tail);
  Put(written_end_ == LineEnd::kCrLf ? std::string_view(kCrLf, 2) : std::string_view(kCrLf + 1, 1));
}

}  // namespace quorvane::files
