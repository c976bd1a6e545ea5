#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "files/line_ends.h"
#include "files/run_error.h"
#include "files/short_copy.h"

namespace quorvane::files {

// Where laid-out lines go: a file (FileLineSink), a comparison with a file
// (CompareLineSink) or memory (MemoryLineSink). Every line is followed by
// its line end (CR LF unless asked otherwise) and nothing else is added.
// Lines are laid out into one block buffer (256 KiB unless asked
// otherwise), inline and the same for every sink; only a full block, and
// the close, cost a call of the sink's own, so single bytes and lines never
// cost a host call. LineReader reads what a sink writes.
//
// Every failure stops the run (RunError); there are no result codes.
class LineSink {
 public:
  static constexpr std::size_t kDefaultBlockSize = 256 * 1024;

  virtual ~LineSink() = default;
  LineSink(const LineSink&) = delete;
  LineSink& operator=(const LineSink&) = delete;

  void SetWrittenLineEnd(LineEnd end) { written_end_ = end; }
  // Bytes as they are, with no line end (a byte order mark before the first line).
  void WriteBytes(std::string_view bytes) { Put(bytes); }
  void WriteLine(std::string_view text) { WriteLine(0, text, {}); }
  // The same with `leading_blanks` blanks before the text.
  void WriteLine(std::size_t leading_blanks, std::string_view text) { WriteLine(leading_blanks, text, {}); }
  // The same for a text given in two parts, written one after the other.
  void WriteLine(std::size_t leading_blanks, std::string_view head, std::string_view tail);
  // WriteLine for a text with kCopySlack readable bytes after it (one kept
  // in a TextBuffer), with a blank put after its first byte when asked.
  void WriteStoredLine(std::size_t leading_blanks, std::string_view text, bool blank_after_first) {
    const std::size_t end_length = written_end_ == LineEnd::kCrLf ? 2 : 1;
    const std::size_t inserted = blank_after_first ? 1 : 0;
    const std::size_t length = leading_blanks + text.size() + inserted + end_length;
    if (length > block_size_ - count_) {
      WriteStoredLineInParts(leading_blanks, text, blank_after_first);
      return;
    }
    // The buffer has kCopySlack bytes to spare after its block, too.
    char* out = buffer_.get() + count_;
    FillBlanksWithSlack(out, leading_blanks);
    out += leading_blanks;
    if (blank_after_first) {
      out[0] = text[0];
      out[1] = ' ';
      CopyWithSlack(out + 2, text.data() + 1, text.size() - 1);
    } else if (!text.empty()) {  // an empty text may view no buffer at all
      CopyWithSlack(out, text.data(), text.size());
    }
    out += text.size() + inserted;
    out[0] = end_length == 2 ? '\r' : '\n';
    out[end_length - 1] = '\n';
    count_ += length;
  }

  // The same after `leading_tabs` tabs, which come before the blanks.
  void WriteStoredLine(std::size_t leading_tabs, std::size_t leading_blanks, std::string_view text,
                       bool blank_after_first) {
    if (leading_tabs != 0) [[unlikely]] PutBlanks(leading_tabs, '\t');
    WriteStoredLine(leading_blanks, text, blank_after_first);
  }

  // Hands on what the buffer holds and ends the sink's work: the file
  // flushed and closed, the comparison finished, the memory filled.
  virtual void CloseFile() = 0;
  // Ends it without handing on the buffer or reporting anything.
  virtual void Abandon() = 0;
  bool IsOpen() const { return open_; }

 protected:
  explicit LineSink(std::size_t block_size) : block_size_(block_size) {}
  // Makes the buffer once, with kCopySlack bytes to spare, and empties it.
  void BeginLines(FailureStep step);
  // Hands on the count_ bytes of the buffer; the buffer is then empty.
  virtual void WriteOutBuffer() = 0;

  const std::size_t block_size_;
  std::unique_ptr<char[]> buffer_;
  std::size_t count_ = 0;  // bytes in the buffer
  bool open_ = false;

 private:
  // WriteStoredLine for a line that does not fit in the buffer as it stands.
  void WriteStoredLineInParts(std::size_t leading_blanks, std::string_view text, bool blank_after_first);
  void Put(std::string_view bytes);
  void PutBlanks(std::size_t count, char blank = ' ');

  LineEnd written_end_ = LineEnd::kCrLf;
};

}  // namespace quorvane::files
