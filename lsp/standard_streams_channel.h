#pragma once

#include "lsp/byte_channel.h"
#include "platform/console_device.h"

namespace quorvane::lsp {

// The server's byte channels over the host's standard input and output.
class StandardStreamsSource final : public ByteSource {
 public:
  explicit StandardStreamsSource(platform::ByteStreams& streams) : streams_(streams) {}
  std::size_t ReadSome(char* buffer, std::size_t capacity) override {
    std::size_t got = 0;
    if (streams_.ReadSomeInput(buffer, capacity, got)) return 0;  // an error ends the input
    return got;
  }
  bool MoreWithin(int milliseconds) override { return streams_.InputWithin(milliseconds); }

 private:
  platform::ByteStreams& streams_;
};

class StandardStreamsSink final : public ByteSink {
 public:
  explicit StandardStreamsSink(platform::ByteStreams& streams) : streams_(streams) {}
  bool Write(std::string_view bytes) override { return !streams_.WriteOutput(bytes); }

 private:
  platform::ByteStreams& streams_;
};

}  // namespace quorvane::lsp
