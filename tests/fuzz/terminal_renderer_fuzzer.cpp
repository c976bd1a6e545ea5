// The terminal renderer under arbitrary screens, cursor moves, terminal sizes
// and refresh orders. What it sends must never hold a raw control byte: once
// the renderer's own control sequences (ESC [ parameters intermediates final)
// are taken out, the rest is well-formed UTF-8 with no C0 control, DEL or C1
// control in it, and only printable ASCII for an ASCII terminal.
//
// Input: four bytes of setup, then operations, each an opcode byte and its
// operands; an operand past the end of the input reads as 0.
//   setup: flags (bit 0: monochrome adapter, bit 1: ASCII terminal), the BIOS
//          screen columns, the terminal's rows and columns (1 to 255; 0 stands
//          for 65535, the largest a POSIX terminal reports)
//   operations: see the switch below.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "platform/emulated_video_adapter.h"
#include "platform/monotonic_clock.h"
#include "platform/screen_size.h"
#include "platform/terminal_renderer.h"
#include "platform/terminal_sink.h"

namespace {

using quorvane::platform::DisplayAdapterKind;
using quorvane::platform::kScreenColumns;
using quorvane::platform::kScreenRows;
using quorvane::platform::EmulatedVideoAdapter;
using quorvane::platform::MonotonicClock;
using quorvane::platform::ScreenCell;
using quorvane::platform::TerminalCharacterSet;
using quorvane::platform::TerminalRenderer;
using quorvane::platform::TerminalSink;
using quorvane::platform::TerminalSize;
using quorvane::platform::VideoAdapterSetup;
namespace pc = quorvane::platform::pc;

class HandClock final : public MonotonicClock {
 public:
  std::chrono::nanoseconds Now() override { return now_; }
  void Advance(std::chrono::nanoseconds by) { now_ += by; }

 private:
  std::chrono::nanoseconds now_{1'000'000'000};
};

// Keeps every byte sent; its size is whatever the input last made it.
class StringTerminal final : public TerminalSink {
 public:
  explicit StringTerminal(TerminalSize size) : size_(size) {}
  void Write(std::string_view bytes) override { sent_ += bytes; }
  TerminalSize Size() override { return size_; }
  void Resize(TerminalSize size) { size_ = size; }
  const std::string& Sent() const { return sent_; }

 private:
  TerminalSize size_;
  std::string sent_;
};

class InputBytes {
 public:
  InputBytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool AtEnd() const { return next_ >= size_; }
  std::uint8_t Next() { return next_ < size_ ? data_[next_++] : 0; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t next_ = 0;
};

int Dimension(std::uint8_t byte) { return byte == 0 ? 65535 : byte; }

struct Violation {
  std::size_t offset;
  const char* what;
};

bool Within(unsigned char byte, unsigned char low, unsigned char high) { return byte >= low && byte <= high; }

// The first place where `sent` breaks the contract above, if any.
std::optional<Violation> FindRawControl(std::string_view sent, TerminalCharacterSet characters) {
  std::size_t at = 0;
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(sent[i]); };
  while (at < sent.size()) {
    const unsigned char lead = byte(at);
    if (lead == 0x1B) {
      if (at + 1 >= sent.size() || sent[at + 1] != '[') return Violation{at, "ESC that starts no CSI"};
      std::size_t end = at + 2;
      while (end < sent.size() && Within(byte(end), 0x30, 0x3F)) ++end;  // parameters
      while (end < sent.size() && Within(byte(end), 0x20, 0x2F)) ++end;  // intermediates
      if (end >= sent.size() || !Within(byte(end), 0x40, 0x7E)) {
        return Violation{at, "CSI without a final byte"};
      }
      at = end + 1;
      continue;
    }
    if (lead < 0x20 || lead == 0x7F) return Violation{at, "raw C0 control or DEL"};
    if (lead < 0x80) {
      ++at;
      continue;
    }
    if (characters == TerminalCharacterSet::kAscii) return Violation{at, "non-ASCII byte to an ASCII terminal"};

    // Lead bytes C0, C1 and F5 to FF start no sequence at all.
    const std::size_t length = Within(lead, 0xC2, 0xDF) ? 2 : Within(lead, 0xE0, 0xEF) ? 3
                               : Within(lead, 0xF0, 0xF4) ? 4 : 0;
    if (length == 0) return Violation{at, "byte that starts no UTF-8 sequence"};
    constexpr std::uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    std::uint32_t code = lead & (0x7Fu >> length);
    if (at + length > sent.size()) return Violation{at, "UTF-8 sequence cut short"};
    for (std::size_t k = 1; k < length; ++k) {
      if ((byte(at + k) & 0xC0) != 0x80) return Violation{at, "UTF-8 sequence cut short"};
      code = (code << 6) | (byte(at + k) & 0x3Fu);
    }
    if (code < kSmallest[length]) return Violation{at, "overlong UTF-8"};
    if (code >= 0xD800 && code <= 0xDFFF) return Violation{at, "UTF-8 surrogate"};
    if (code > 0x10FFFF) return Violation{at, "UTF-8 beyond U+10FFFF"};
    if (code >= 0x80 && code <= 0x9F) return Violation{at, "C1 control"};
    at += length;
  }
  return std::nullopt;
}

void ReportAndTrap(std::string_view sent, const Violation& violation) {
  const std::size_t from = violation.offset >= 16 ? violation.offset - 16 : 0;
  std::fprintf(stderr, "terminal bytes break the contract at offset %zu of %zu: %s\nbytes from %zu:",
               violation.offset, sent.size(), violation.what, from);
  for (std::size_t i = from; i < sent.size() && i < violation.offset + 16; ++i) {
    std::fprintf(stderr, " %02X", static_cast<unsigned char>(sent[i]));
  }
  std::fprintf(stderr, "\n");
  __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  InputBytes input(data, size);
  const std::uint8_t flags = input.Next();
  VideoAdapterSetup setup;
  setup.kind = (flags & 1) != 0 ? DisplayAdapterKind::kMonochrome : DisplayAdapterKind::kColour;
  setup.columns = input.Next();
  const TerminalCharacterSet characters =
      (flags & 2) != 0 ? TerminalCharacterSet::kAscii : TerminalCharacterSet::kUtf8;
  EmulatedVideoAdapter adapter(setup);
  const int rows = Dimension(input.Next());
  StringTerminal terminal({rows, Dimension(input.Next())});
  HandClock clock;
  TerminalRenderer renderer(adapter, terminal, clock, characters);

  while (!input.AtEnd()) {
    switch (input.Next() % 12) {
      case 0: {  // one cell; rows 0 and 26, columns 0 and 81 lie off the page
        const int row = input.Next() % 27;
        const int column = input.Next() % 82;
        const std::uint8_t character = input.Next();
        adapter.PutVisibleCell(row, column, {character, input.Next()});
        break;
      }
      case 1: {  // a run of up to 2041 cells in reading order, stepping code and attribute
        const int start = input.Next() * 8;
        const int count = input.Next() * 8 + 1;
        std::uint8_t character = input.Next();
        const std::uint8_t character_step = input.Next();
        std::uint8_t attribute = input.Next();
        const std::uint8_t attribute_step = input.Next();
        for (int k = 0; k < count; ++k) {
          const int index = (start + k) % (kScreenRows * kScreenColumns);
          adapter.PutVisibleCell(index / kScreenColumns + 1, index % kScreenColumns + 1,
                                 {character, attribute});
          character = static_cast<std::uint8_t>(character + character_step);
          attribute = static_cast<std::uint8_t>(attribute + attribute_step);
        }
        break;
      }
      case 2: {  // a store anywhere in video memory, other pages and past the end included
        const auto low = input.Next();
        const auto offset = static_cast<std::uint16_t>(low | (input.Next() << 8));
        const auto character = input.Next();
        const auto cell = static_cast<std::uint16_t>(character | (input.Next() << 8));
        adapter.StoreCell(adapter.MemorySegment(), offset, cell);
        break;
      }
      case 3: {  // the console cursor, also far outside the screen
        const int row = static_cast<std::int8_t>(input.Next());
        adapter.SetCursorPosition(row, static_cast<std::int8_t>(input.Next()));
        break;
      }
      case 4:
        adapter.SetCursorShown((input.Next() & 1) != 0);
        break;
      case 5:  // page 8 does not exist and is ignored
        adapter.SetVisiblePage(input.Next() % 9);
        break;
      case 6:
        adapter.WriteBiosByte(pc::kBiosScreenColumns, input.Next());
        break;
      case 7: {
        const int new_rows = Dimension(input.Next());
        terminal.Resize({new_rows, Dimension(input.Next())});
        break;
      }
      case 8:
        clock.Advance(std::chrono::milliseconds(input.Next()));
        renderer.MaybeRefresh();
        break;
      case 9:
        renderer.RefreshNow();
        break;
      case 10:
        renderer.Finish();
        break;
      case 11:
        renderer.Start();
        break;
    }
  }
  renderer.Finish();

  if (const auto violation = FindRawControl(terminal.Sent(), characters)) {
    ReportAndTrap(terminal.Sent(), *violation);
  }
  return 0;
}
