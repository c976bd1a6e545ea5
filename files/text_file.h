#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "files/line_ends.h"
#include "files/replacement_file.h"
#include "files/run_error.h"
#include "files/short_copy.h"
#include "files/text_buffer.h"
#include "platform/host_file_system.h"

namespace quorvane::files {

// The writing side of the text-file layer: one file at a time, written line
// by line through a block buffer (256 KiB unless asked otherwise), so
// single bytes and lines never cost a host call of their own. Every line is
// followed by its line end (CR LF unless asked otherwise) and nothing else
// is added. The file's former content is cut away at the first write-out of
// the buffer, not before, so a stop before that leaves the file as it was.
//
// Opening can be tied to an identity taken earlier (the backup's source):
// then the file opened must be that same file, unchanged, or the run stops
// with "File changed by another program" before anything is cut.
// A file written is flushed to the disk before it is closed.
//
// Writing a file tied to an identity, nobody else may write to it: before
// the cut it must still be the file read, and before every later write and
// after the flush it must be as the run's own last write left it (same size,
// same time of change); otherwise the run stops with "File changed by
// another program". An in-place rewrite cannot keep another program from
// writing; it can only see that it did.
//
// Every failure stops the run (RunError); there are no result codes.
// LineReader reads what this writes.
class TextFile {
 public:
  static constexpr std::size_t kDefaultBlockSize = 256 * 1024;

  explicit TextFile(platform::HostFileSystem& host, std::size_t block_size = kDefaultBlockSize)
      : host_(&host), block_size_(block_size) {}
  // For memory only (OpenMemoryForWriting): no file can be opened.
  TextFile() = default;
  // Closes a file still open, without writing out the buffer or reporting.
  ~TextFile();
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  // Opens the file for writing; it will hold only what is written from now on.
  void OpenForWriting(const std::string& name, const platform::FileIdentity* must_be = nullptr);
  // How many names the file last opened for writing had at that open.
  std::uint32_t LinksAtOpen() const { return links_at_open_; }
  // Opens a new file beside `name` (a ReplacementFile, with the permissions,
  // owner and group of `stamp` and the program's access list), for a program
  // whose other names must keep their text: what is written goes there, and
  // CloseFile flushes it and renames it over `name`, which must still be
  // `must_be`, then flushes the directory. `name` itself is never cut; a
  // failure before the rename leaves it as it was and removes the new file.
  void OpenForReplacing(const std::string& name, const platform::FileIdentity& must_be,
                        const platform::FileStamp& stamp);
  // Opens the file, which must be `must_be`, to compare what would be
  // written with what it holds: the writes then read and compare instead,
  // and CloseFile checks that nothing follows. Differs() tells the outcome.
  // With `held`, the file's bytes already in memory (LineReader's
  // WholeFileHeld), which must outlive the comparison, the writes are
  // compared with those, and the file is not opened.
  void OpenForComparing(const std::string& name, const platform::FileIdentity& must_be,
                        std::optional<std::string_view> held = std::nullopt);
  // Writes into `bytes` (appended to what it holds) instead of a file, for
  // a program held in memory. Throws std::bad_alloc when it cannot grow.
  void OpenMemoryForWriting(std::string& bytes);
  // Since the last OpenForComparing: whether a byte written so far, or the
  // end of the file at CloseFile, differs from the file.
  bool Differs() const { return differs_; }
  // The file that the last OpenForReplacing made, once closed.
  const platform::FileIdentity& replacement_identity() const { return replacement_identity_; }
  // Bytes as they are, with no line end (a byte order mark before the first line).
  void WriteBytes(std::string_view bytes) { Put(bytes); }
  void WriteLine(std::string_view text);
  // The same with `leading_blanks` blanks before the text.
  void WriteLine(std::size_t leading_blanks, std::string_view text);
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
  void SetWrittenLineEnd(LineEnd end) { written_end_ = end; }

  // Writes out what the buffer holds (cutting the file first if that is still
  // pending), flushes a written file to the disk and closes the file.
  void CloseFile();
  // Closes the file without writing out the buffer or reporting anything.
  void Abandon();
  // Closes a file opened for writing that is to keep its text: nothing is
  // cut or written; a failed close stops the run.
  void CloseUnwritten();

  bool IsOpen() const { return mode_ != Mode::Closed; }
  // Whether the file last opened for writing has lost its former content:
  // true from its cut on, and still after it is closed.
  bool FormerTextCut() const { return cut_done_; }

 private:
  enum class Mode { Closed, Writing, Replacing, Comparing, Memory };

  void Open(const std::string& name, Mode mode, const platform::FileIdentity* must_be);
  void CheckIdentity(const platform::FileIdentity& must_be, FailureStep step);
  void WriteOutBuffer();
  // WriteOutBuffer of the comparing mode: reads as many bytes and compares.
  void CompareBuffer();
  // CloseFile of the replacing mode, from the flush on.
  void FinishReplacement();
  // The file being written must be as `expected` says: the file read before
  // the cut, the run's own last write after it. Stops the run otherwise,
  // the change seen at `seen_at`.
  void CheckWrittenFileIs(const platform::FileIdentity& expected, FailureStep seen_at);
  // Notes the file as the run's own change (a cut, a write) has left it.
  void NoteOwnChange(FailureStep step);
  // Closes the host's file; a failed close stops the run.
  void CloseHandleOrStop();
  void AllocateBuffer(FailureStep step);
  // WriteStoredLine for a line that does not fit in the buffer as it stands.
  void WriteStoredLineInParts(std::size_t leading_blanks, std::string_view text, bool blank_after_first);
  void Put(std::string_view bytes);
  void PutBlanks(std::size_t count);
  // Closes the file without writing out the buffer, then stops the run.
  [[noreturn]] void FailClosed(std::string_view text, FailureStep step,
                               const platform::HostError& cause);

  platform::HostFileSystem* host_ = nullptr;
  std::size_t block_size_ = kDefaultBlockSize;
  platform::FileHandle handle_;
  Mode mode_ = Mode::Closed;
  std::unique_ptr<char[]> buffer_;
  std::size_t count_ = 0;     // valid bytes in the buffer
  bool cut_pending_ = false;  // writing: the former content is still on disk
  bool cut_done_ = false;     // writing: the former content is gone
  LineEnd written_end_ = LineEnd::kCrLf;

  // Writing and replacing a file tied to an identity: whether writes are
  // guarded, the file as read (until the cut), the file as the run's last
  // change left it, and how many bytes the run has put in it.
  bool writes_guarded_ = false;
  platform::FileIdentity read_as_;
  platform::FileIdentity own_change_;
  std::uint64_t bytes_written_ = 0;
  std::uint32_t links_at_open_ = 1;
  // Replacing: the new file, until it has taken the program's name.
  std::optional<ReplacementFile> replacement_;
  platform::FileIdentity replacement_identity_;
  std::string* memory_out_ = nullptr;  // Memory: where the lines go
  // Comparing: the bytes read back, and whether any differed.
  std::unique_ptr<char[]> compared_;
  bool differs_ = false;
  // Comparing with bytes held in memory: those bytes, and how far they matched.
  bool comparing_in_memory_ = false;
  std::string_view held_;
  std::size_t compared_offset_ = 0;
};

}  // namespace quorvane::files
