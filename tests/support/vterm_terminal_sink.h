#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/terminal_sink.h"
#include "support/vterm_screen.h"

namespace quorvane::testing {

// A TerminalSink that feeds a VtermScreen and keeps every byte it was sent.
class VtermTerminalSink final : public platform::TerminalSink {
 public:
  explicit VtermTerminalSink(VtermScreen& screen) : screen_(screen) {}

  void Write(std::string_view bytes) override {
    sent_ += bytes;
    ++write_count_;
    screen_.Feed(bytes);
  }
  platform::TerminalSize Size() override { return {screen_.Rows(), screen_.Columns()}; }

  const std::string& Sent() const { return sent_; }
  std::size_t BytesSent() const { return sent_.size(); }
  // Calls of Write: one per refresh that had something to send.
  int WriteCount() const { return write_count_; }

 private:
  VtermScreen& screen_;
  std::string sent_;
  int write_count_ = 0;
};

}  // namespace quorvane::testing
