#pragma once

#include <cstddef>
#include <string_view>

namespace quorvane::lsp {

// The server's input: the client's bytes as they come.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // At most `capacity` bytes into `buffer`, waiting until at least one
  // comes; 0 at the end of the input (or when it cannot be read).
  virtual std::size_t ReadSome(char* buffer, std::size_t capacity) = 0;
  // Whether bytes (or the end) come within `milliseconds`, waiting no
  // longer; false where that cannot be told.
  virtual bool MoreWithin(int milliseconds) {
    static_cast<void>(milliseconds);
    return false;
  }
};

// The server's output to the client.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // False when the bytes could not be written (the client has gone).
  virtual bool Write(std::string_view bytes) = 0;
};

}  // namespace quorvane::lsp
