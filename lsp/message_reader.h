#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "lsp/byte_channel.h"

namespace quorvane::lsp {

// A header block longer than this is no header: skipped up to its end.
inline constexpr std::size_t kMaxHeaderBytes = 8 * 1024;
// A message body longer than this is read past and answered, never held.
inline constexpr std::size_t kMaxMessageBytes = 64 * 1024 * 1024;

struct FramedMessage {
  enum class Kind {
    kMessage,     // `body` holds the message's bytes
    kBadFrame,    // the frame was wrong and has been skipped; `problem` says how
    kEndOfInput,  // nothing more will come
  };
  Kind kind = Kind::kEndOfInput;
  std::string body;
  std::string problem;
};

// The base protocol's framing over a byte stream: header fields ended by an
// empty line (CR LF CR LF), of which Content-Length counts the body's bytes;
// other fields are ignored. Whatever comes, the reader goes on with the bytes
// after it: a header over kMaxHeaderBytes, one without a Content-Length that
// is a number, or a body over the limit is skipped (the body read past in
// pieces, never held whole) and given as kBadFrame; so is a header whose
// lines end with LF alone (its body skipped by its length). The last Content-Length
// of a header block counts, so that a header after stray bytes (a body
// shorter than its length said) is found again.
class MessageReader {
 public:
  explicit MessageReader(ByteSource& source, std::size_t max_body = kMaxMessageBytes)
      : source_(source), max_body_(max_body) {}

  // The next message or bad frame; waits for the bytes it needs.
  FramedMessage Next();
  // Whether Next would give a message or a bad frame without waiting for
  // more input: one is whole among the bytes read already.
  bool HasWholeFrameBuffered() const;
  // Whether bytes of a next frame (other than blank lines) have been read:
  // the client is sending it.
  bool HasFrameBegun() const;

 private:
  struct Header {
    std::size_t header_end = 0;            // just past the empty line, from start_
    std::optional<std::size_t> body_size;  // none: no valid Content-Length
    bool blank = false;                    // nothing but line ends and blanks before the empty line
    std::string problem;
  };
  // The header that begins at start_, when its empty line has been read.
  std::optional<Header> FindHeader() const;
  // Reads more input onto the buffer; false at the end of the input.
  bool Fill();
  // Drops the bytes before start_ once they are many.
  void Compact();
  FramedMessage SkipOverlongHeader();
  FramedMessage SkipBody(std::size_t size, std::string problem);

  ByteSource& source_;
  std::size_t max_body_;
  std::string buffer_;
  std::size_t start_ = 0;  // where the next frame begins in buffer_
  bool at_end_ = false;
};

}  // namespace quorvane::lsp
