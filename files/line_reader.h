#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "files/line_ends.h"
#include "files/run_error.h"
#include "files/text_buffer.h"
#include "platform/host_file_system.h"

namespace quorvane::files {

// A program's lines, read from a file or from bytes in memory through a
// block buffer (256 KiB unless asked otherwise: the PC's 512-byte sectors
// are no measure on today's hosts), so single bytes and lines never cost a
// host call of their own.
//
// The DOS rules: only CR ends a line (an LF right after it belongs to the
// line end); LF is text, and a CR right after an LF is text too, but the LFs
// that end the file end its last line; NUL bytes are dropped, as if they were
// not there; Ctrl-Z ends the file, and nothing behind it is ever read. So no
// line ends in an LF of its own, and a line written back with CR LF reads as
// the same line again. The Unix rules: LF, CR LF and a lone CR each end a
// line; NUL and Ctrl-Z as above.
//
// Opening can be tied to an identity taken earlier (the backup's source):
// then the file opened must be that same file, unchanged, or the run stops
// with "File changed by another program" before anything is read.
// Every failure stops the run (RunError); there are no result codes.
class LineReader {
 public:
  static constexpr std::size_t kDefaultBlockSize = 256 * 1024;

  explicit LineReader(platform::HostFileSystem& host, std::size_t block_size = kDefaultBlockSize)
      : host_(&host), block_size_(block_size) {}
  // For bytes in memory only (OpenBytesForReading): no file can be opened.
  LineReader() = default;
  // Closes a file still open, without reporting.
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  void OpenForReading(const std::string& name, const platform::FileIdentity* must_be = nullptr);
  // Reads `bytes`, which must outlive the reading, as if they were a file.
  void OpenBytesForReading(std::string_view bytes);
  // Reads the bytes of the file `identity` names, held in memory already
  // (the backup copy's), in place: no block is copied, and no host call
  // made. They must have kCopySlack readable bytes after them and outlive
  // the reading; WholeFileHeld(identity) gives them afterwards.
  void OpenHeldBytes(std::string_view bytes, const platform::FileIdentity& identity);
  void SetLineEnds(LineEnds rules) { line_ends_ = rules; }
  // Leaves out blanks (bytes 0 to 32) at the start of a line where that is
  // cheap, for a caller that strips them anyway: what StripBlanks leaves of
  // a line is the same either way.
  void SetDropLeadingBlanks(bool drop) { drop_leading_blanks_ = drop; }
  // The end of the first line read since the last open for reading: LF
  // alone gives kLf, CR LF or a lone CR kCrLf; kCrLf when no line has ended.
  LineEnd FirstLineEnd() const { return first_line_end_.value_or(LineEnd::kCrLf); }
  // Whether the data began with a UTF-8 byte order mark, which the first
  // line is read without: known once the first line has been read.
  bool ByteOrderMark() const { return byte_order_mark_; }
  // True when no further byte can be read: the data is used up or the next
  // byte is a Ctrl-Z.
  bool AtEndOfFile();
  // The next line, without its line end, into `line` (whose storage is reused).
  void ReadLine(std::string& line);
  // The same, appending the line to what `line` holds already.
  void ReadLineOnto(std::string& line);
  // The same for a line that TakeLineInBuffer has just not taken.
  void ReadLineOnto(TextBuffer& line);
  // The next line without a copy, when it is whole in the buffer already and
  // ends there in a line end of its own (CR LF, or LF where that ends a line)
  // after ordinary bytes: `line` then views the buffer until the next read,
  // with kCopySlack readable bytes after it. Otherwise false, and nothing is
  // taken: ReadLine reads that line.
  bool TakeLineInBuffer(std::string_view& line) { return TakeLine<false>(line); }
  // TakeLineInBuffer, noting besides whether the line holds a ';' or a '/'
  // (LineMayHoldSeparators), for rules that look for statements joined or
  // comments begun: they need not search a line that holds neither. Its own
  // function, so that a reading that does not note them pays nothing for it.
  bool TakeLineNotingSeparators(std::string_view& line) { return TakeLine<true>(line); }
  // Asks for the bits TakeLineNotingSeparators notes a line's ';' and '/' by.
  void SetNoteSeparators(bool note) { note_separators_ = note; }
  // After TakeLineNotingSeparators: false when the line taken holds no ';'
  // and no '/'; true when it may (or when that was not asked for).
  bool LineMayHoldSeparators() const { return !note_separators_ || line_may_hold_separators_; }

  // Closes the file; a failed close stops the run.
  void CloseFile();
  // Closes the file without reporting anything.
  void Abandon();
  bool IsOpen() const { return open_; }

  // The bytes of the file last read, when it was opened tied to `identity`
  // and came whole in its first block, or was held: they stay where they
  // are until the next open, so a comparison with the file need not read it
  // again.
  std::optional<std::string_view> WholeFileHeld(const platform::FileIdentity& identity) const {
    if (!read_whole_ || open_ || read_identity_ != identity) return std::nullopt;
    return std::string_view(in_place_ ? held_.data() : buffer_.get(), static_cast<std::size_t>(read_identity_.size));
  }

 private:
  static constexpr int kEnd = -1;

  void NoteLineEnd(LineEnd end) {
    if (!first_line_end_) first_line_end_ = end;
  }
  void Reset();
  int TakeByte();
  void GiveBack() { --position_; }
  template <typename Line>
  void ReadLineInto(Line& line);
  template <typename Line>
  void AppendOrdinaryRun(Line& line);
  // The line ends and blanks of the kWindow bytes from `start` in the buffer, a bit each.
  void LoadWindow(std::size_t start);
  template <bool kNoteSeparators>
  bool TakeLine(std::string_view& line);
  // For a line that begins `offset` bytes into the window and runs on past
  // it: loads the next window, notes whether the line holds a ';' or a '/',
  // and gives the line's end.
  [[gnu::always_inline]] inline std::size_t EndInNextWindow(unsigned offset);
  void FillBuffer();
  // The block, to write into: held bytes are copied first.
  char* WritableBlock();
  // Reads up to `size` bytes into `into`, from memory or the host; 0 at the end.
  std::size_t ReadInto(char* into, std::size_t size);
  void AllocateBuffer();
  // Closes the file, then stops the run.
  [[noreturn]] void FailClosed(std::string_view text, FailureStep step, const platform::HostError& cause);

  platform::HostFileSystem* host_ = nullptr;
  std::size_t block_size_ = kDefaultBlockSize;
  platform::FileHandle handle_;
  bool open_ = false;
  std::unique_ptr<char[]> buffer_;
  // The block being read: buffer_, the held bytes read in place, or a copy
  // of those that the reading may write into (a byte order mark's blanks).
  const char* data_ = nullptr;
  std::size_t count_ = 0;     // valid bytes in the block
  std::size_t position_ = 0;  // next byte to take
  bool at_end_ = false;       // the end of the data has been met
  bool at_start_ = true;      // no byte taken yet: a byte order mark may come
  bool byte_order_mark_ = false;
  std::optional<std::string_view> bytes_;  // reading from memory instead of the host
  // Reading held bytes in place (OpenHeldBytes): they are the first block.
  bool in_place_ = false;
  bool held_taken_ = false;
  std::string_view held_;
  std::unique_ptr<char[]> held_copy_;
  LineEnds line_ends_ = LineEnds::kDos;
  bool drop_leading_blanks_ = false;
  std::size_t line_start_ = 0;  // where the line being read begins in its string
  std::optional<LineEnd> first_line_end_;
  static constexpr std::size_t kWindow = 64;
  std::size_t window_start_ = 0;  // the window: valid while the buffer is not refilled
  std::size_t window_end_ = 0;
  std::uint64_t window_specials_ = 0;  // CR, LF, NUL and Ctrl-Z
  std::uint64_t window_blanks_ = 0;    // the other bytes from 0 to 32
  std::uint64_t window_separators_ = 0;  // ';' and '/', when they are noted
  bool note_separators_ = false;
  bool line_may_hold_separators_ = true;

  // A file read whole in one block, tied to its identity (WholeFileHeld).
  platform::FileIdentity read_identity_;
  bool has_read_identity_ = false;
  std::size_t fills_ = 0;
  bool read_whole_ = false;
};

}  // namespace quorvane::files
