#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "files/line_sink.h"
#include "platform/host_file_system.h"

namespace quorvane::files {

// Lines compared with what a file holds instead of written to it: whether
// a rewrite would change the file, found without opening it for writing.
// Most files differ within the first block, and the comparison stops
// reading at the first difference.
class CompareLineSink final : public LineSink {
 public:
  explicit CompareLineSink(platform::HostFileSystem& host, std::size_t block_size = kDefaultBlockSize)
      : LineSink(block_size), host_(&host) {}
  // For bytes in memory only (OpenForComparingBytes): no file can be opened.
  CompareLineSink() : LineSink(kDefaultBlockSize) {}
  ~CompareLineSink() override { Abandon(); }

  // Opens the file, which must be `must_be` ("File changed by another
  // program" otherwise), to compare what would be written with what it
  // holds; CloseFile checks that nothing follows. With `held`, the file's
  // bytes already in memory (LineReader's WholeFileHeld), which must outlive
  // the comparison, the lines are compared with those and the file is not
  // opened.
  void OpenForComparing(const std::string& name, const platform::FileIdentity& must_be,
                        std::optional<std::string_view> held = std::nullopt);
  // Compares with `bytes`, which must outlive the comparison, as with a
  // file's bytes held.
  void OpenForComparingBytes(std::string_view bytes);
  // Since the last open: whether a byte written so far, or the end of the
  // file at CloseFile, differs from the file.
  bool Differs() const { return differs_; }

  void CloseFile() override;
  void Abandon() override;

 private:
  void WriteOutBuffer() override;
  // Closes the file without a report, then stops the run.
  [[noreturn]] void FailClosed(const platform::HostError& cause, FailureStep step);

  platform::HostFileSystem* host_ = nullptr;
  platform::FileHandle handle_;
  bool file_open_ = false;
  std::unique_ptr<char[]> compared_;  // the file's bytes, read back a block at a time
  bool differs_ = false;
  // Comparing with bytes held in memory: those bytes, and how far they matched.
  std::optional<std::string_view> held_;
  std::size_t compared_offset_ = 0;
};

}  // namespace quorvane::files
