#include "lsp/message_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace quorvane::lsp {
namespace {

// Bytes given out at most `chunk` at a time, as a pipe may.
class ChunkedSource final : public ByteSource {
 public:
  ChunkedSource(std::string bytes, std::size_t chunk) : bytes_(std::move(bytes)), chunk_(chunk) {}
  std::size_t ReadSome(char* buffer, std::size_t capacity) override {
    const std::size_t count = std::min({capacity, chunk_, bytes_.size() - at_});
    std::memcpy(buffer, bytes_.data() + at_, count);
    at_ += count;
    return count;
  }

 private:
  std::string bytes_;
  std::size_t chunk_;
  std::size_t at_ = 0;
};

std::string Framed(const std::string& body) {
  return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// What the reader gave, in a line each: "body" or "bad: problem".
std::vector<std::string> ReadAll(MessageReader& reader) {
  std::vector<std::string> got;
  for (int guard = 0; guard < 100; ++guard) {
    const FramedMessage message = reader.Next();
    if (message.kind == FramedMessage::Kind::kEndOfInput) return got;
    got.push_back(message.kind == FramedMessage::Kind::kMessage ? message.body : "bad: " + message.problem);
  }
  ADD_FAILURE() << "no end of input";
  return got;
}

// Each frame, wrong or right, is given or skipped, and the reader goes on
// with what follows it; in whatever pieces the bytes come.
TEST(LspMessageReader, GivesEachMessageAndSkipsEachBadFrame) {
  struct Case {
    const char* what;
    std::string input;
    std::vector<std::string> expected;
  };
  const std::string one = R"({"id":1})";
  const std::string two = R"({"id":2})";
  const Case cases[] = {
      {"nothing", "", {}},
      {"blank lines only", "\r\n\r\n", {}},
      {"two messages", Framed(one) + Framed(two), {one, two}},
      {"other fields, any case",
       "Content-Type: application/vscode-jsonrpc; charset=utf-8\r\ncontent-length:  8 \r\n\r\n" + one, {one}},
      {"an empty body", Framed("") + Framed(one), {"", one}},
      {"no length", "Content-Type: x\r\n\r\n" + Framed(one), {"bad: the header has no Content-Length", one}},
      {"a length that is no number", "Content-Length: 8x\r\n\r\n" + Framed(one),
       {"bad: Content-Length is not a number: '8x'", one}},
      {"a negative length", "Content-Length: -8\r\n\r\n" + Framed(one),
       {"bad: Content-Length is not a number: '-8'", one}},
      {"a length of too many digits", "Content-Length: 99999999999999999999\r\n\r\n" + Framed(one),
       {"bad: Content-Length is not a number: '99999999999999999999'", one}},
      // The stray end of the short body comes before the next header, whose length still counts.
      {"a length too short", "Content-Length: 7\r\n\r\n" + one + Framed(two), {one.substr(0, 7), two}},
      // The body takes the next header's first bytes, so that message is
      // lost; the one after it is read.
      {"a length too long", "Content-Length: 12\r\n\r\n" + one + Framed(two) + Framed(R"({"id":3})"),
       {one + "Cont", "bad: the header has no Content-Length", R"({"id":3})"}},
      {"a header too long", std::string(kMaxHeaderBytes + 100, 'x') + "\r\n\r\n" + Framed(one),
       {"bad: a header of over 8192 bytes", one}},
      // LF alone in place of CR LF: refused, its body skipped by its length, not run into the next frame.
      {"header lines ended by LF alone", "Content-Length: 8\n\n" + one + Framed(two),
       {"bad: the header's lines must end with CR LF, not LF alone", two}},
      {"an LF alone within a header of CR LFs",
       "Content-Type: x\nContent-Length: 8\r\n\r\n" + one + Framed(two),
       {"bad: the header's lines must end with CR LF, not LF alone", two}},
      {"an empty line of LF CR LF", "Content-Length: 8\n\r\n" + one + Framed(two),
       {"bad: the header's lines must end with CR LF, not LF alone", two}},
      {"LF alone and no length", "Content-Type: x\n\n" + Framed(one), {"bad: the header has no Content-Length", one}},
      {"blank lines of LF alone between messages", Framed(one) + "\n\n" + Framed(two), {one, two}},
      {"the end within a header", Framed(one) + "Content-Len", {one, "bad: the input ends within a header"}},
      {"the end within a body", Framed(one) + "Content-Length: 9\r\n\r\n{}",
       {one, "bad: the input ends within a message"}},
  };
  for (const Case& c : cases) {
    for (const std::size_t chunk : {std::size_t{1}, std::size_t{5}, std::size_t{1} << 20}) {
      SCOPED_TRACE(std::string(c.what) + ", chunks of " + std::to_string(chunk));
      ChunkedSource source(c.input, chunk);
      MessageReader reader(source);
      EXPECT_EQ(ReadAll(reader), c.expected);
    }
  }
}

// Over the limit, a body is read past in pieces, never held; the message
// after it is read as usual.
TEST(LspMessageReader, ReadsPastABodyOverTheLimit) {
  ChunkedSource source(Framed(std::string(1000, 'x')) + Framed("{}"), 300);
  MessageReader reader(source, 999);
  EXPECT_EQ(ReadAll(reader),
            (std::vector<std::string>{"bad: a message of 1000 bytes is over the limit of 999", "{}"}));
}

// A message of 100 MB under the real limit: made as it is read, so that
// only the reader could hold it.
TEST(LspMessageReader, ReadsPastAHundredMegabyteMessage) {
  class HugeSource final : public ByteSource {
   public:
    std::size_t ReadSome(char* buffer, std::size_t capacity) override {
      if (!header_.empty()) {
        const std::size_t count = std::min(capacity, header_.size());
        std::memcpy(buffer, header_.data(), count);
        header_.erase(0, count);
        return count;
      }
      if (body_left_ > 0) {
        const std::size_t count = std::min(capacity, body_left_);
        std::memset(buffer, ' ', count);
        body_left_ -= count;
        return count;
      }
      const std::size_t count = std::min(capacity, tail_.size());
      std::memcpy(buffer, tail_.data(), count);
      tail_.erase(0, count);
      return count;
    }
    std::string header_ = "Content-Length: 100000000\r\n\r\n";
    std::size_t body_left_ = 100'000'000;
    std::string tail_ = Framed("{}");
  } source;
  MessageReader reader(source);
  EXPECT_EQ(ReadAll(reader), (std::vector<std::string>{
                                 "bad: a message of 100000000 bytes is over the limit of 67108864", "{}"}));
}

// What has come already can be handled before waiting for more.
TEST(LspMessageReader, TellsWhetherAWholeFrameIsBuffered) {
  ChunkedSource source(Framed("{}") + Framed("[]") + "Content-Length: 2\r\n\r\n[", 1 << 20);
  MessageReader reader(source);
  EXPECT_FALSE(reader.HasWholeFrameBuffered());  // nothing read yet
  EXPECT_EQ(reader.Next().body, "{}");
  EXPECT_TRUE(reader.HasWholeFrameBuffered());
  EXPECT_EQ(reader.Next().body, "[]");
  EXPECT_FALSE(reader.HasWholeFrameBuffered());  // the body is not whole
}

}  // namespace
}  // namespace quorvane::lsp
