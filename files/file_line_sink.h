#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "files/line_sink.h"
#include "files/replacement_file.h"
#include "platform/host_file_system.h"

namespace quorvane::files {

// Lines into a program's file: rewritten in place, or, for a program with
// other names, into a new file that takes its name (ReplacementFile).
//
// In place, the file's former content is cut away at the first write-out
// of the buffer, not before, so a stop before that leaves the file as it
// was. A file written is flushed to the disk before it is closed.
//
// Opening can be tied to an identity taken earlier (the backup's source):
// then the file opened must be that same file, unchanged, or the run stops
// with "File changed by another program" before anything is cut. Nobody
// else may write to it then: before the cut it must still be the file read,
// and before every later write and after the flush it must be as the run's
// own last write left it (same size, same time of change); otherwise the
// run stops with "File changed by another program". An in-place rewrite
// cannot keep another program from writing; it can only see that it did.
class FileLineSink final : public LineSink {
 public:
  explicit FileLineSink(platform::HostFileSystem& host, std::size_t block_size = kDefaultBlockSize)
      : LineSink(block_size), host_(host) {}
  // Closes a file still open, without writing out the buffer or reporting.
  ~FileLineSink() override { Abandon(); }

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
  // The file that the last OpenForReplacing made, once closed.
  const platform::FileIdentity& replacement_identity() const { return replacement_identity_; }

  // Writes out what the buffer holds (cutting the file first if that is still
  // pending), flushes the file to the disk and closes it; a new file then
  // takes the program's name.
  void CloseFile() override;
  // Closes the file without writing out the buffer or reporting anything;
  // a new file is removed.
  void Abandon() override;
  // Closes a file opened for writing that is to keep its text: nothing is
  // cut or written; a failed close stops the run.
  void CloseUnwritten();
  // Whether the file last opened has lost its former content: true from its
  // cut (or the new file's rename) on, and still after it is closed.
  bool FormerTextCut() const { return cut_done_; }

 private:
  void WriteOutBuffer() override;
  // The file being written must be as `expected` says: the file read before
  // the cut, the run's own last write after it. Stops the run otherwise,
  // the change seen at `seen_at`.
  void CheckWrittenFileIs(const platform::FileIdentity& expected, FailureStep seen_at);
  // Notes the file as the run's own change (a cut, a write) has left it.
  void NoteOwnChange(FailureStep step);
  // CloseFile of a new file, from the flush on.
  void FinishReplacement();
  // Closes the file without writing out the buffer, then stops the run.
  [[noreturn]] void FailClosed(std::string_view text, FailureStep step, const platform::HostError& cause);

  platform::HostFileSystem& host_;
  platform::FileHandle handle_;
  bool cut_pending_ = false;  // in place: the former content is still on disk
  bool cut_done_ = false;     // the former content is gone
  // A file tied to an identity: whether writes are guarded, the file as read
  // (until the cut), the file as the run's last change left it, and how many
  // bytes the run has put in it.
  bool writes_guarded_ = false;
  platform::FileIdentity read_as_;
  platform::FileIdentity own_change_;
  std::uint64_t bytes_written_ = 0;
  std::uint32_t links_at_open_ = 1;
  // A new file, until it has taken the program's name.
  std::optional<ReplacementFile> replacement_;
  platform::FileIdentity replacement_identity_;
};

}  // namespace quorvane::files
