#pragma once

#include <string_view>

#include "files/line_sink.h"
#include "platform/console_device.h"
#include "platform/host_error.h"

namespace quorvane::session {

// Lines onto standard output a block at a time, for the filter: its new
// text is never held whole. The first refusal of the output is kept and
// nothing more is written after it; the caller asks error() after CloseFile.
class StreamLineSink final : public files::LineSink {
 public:
  explicit StreamLineSink(platform::ByteStreams& streams) : LineSink(kDefaultBlockSize), streams_(streams) {
    BeginLines(files::FailureStep::OpenForWriting);
    open_ = true;
  }

  void CloseFile() override {
    WriteOutBuffer();
    open_ = false;
  }
  void Abandon() override { open_ = false; }
  platform::HostError error() const { return error_; }

 private:
  void WriteOutBuffer() override {
    if (!error_ && count_ > 0) error_ = streams_.WriteOutput(std::string_view(buffer_.get(), count_));
    count_ = 0;
  }

  platform::ByteStreams& streams_;
  platform::HostError error_;
};

}  // namespace quorvane::session
