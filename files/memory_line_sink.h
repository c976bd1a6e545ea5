#pragma once

#include <string>

#include "files/line_sink.h"

namespace quorvane::files {

// Lines into memory, for a program held there: appended to `bytes` a block
// at a time. Open from its making until CloseFile. Throws std::bad_alloc
// when `bytes` cannot grow.
class MemoryLineSink final : public LineSink {
 public:
  explicit MemoryLineSink(std::string& bytes, std::size_t block_size = kDefaultBlockSize)
      : LineSink(block_size), bytes_(bytes) {
    BeginLines(FailureStep::OpenForWriting);
    open_ = true;
  }

  void CloseFile() override {
    WriteOutBuffer();
    open_ = false;
  }
  void Abandon() override { open_ = false; }

 private:
  void WriteOutBuffer() override {
    bytes_.append(buffer_.get(), count_);
    count_ = 0;
  }

  std::string& bytes_;
};

}  // namespace quorvane::files
