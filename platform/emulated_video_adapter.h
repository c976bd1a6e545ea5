#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/pc_video_hardware.h"
#include "platform/screen_size.h"

namespace quorvane::platform {

enum class DisplayAdapterKind {
  kColour,      // 32 KiB at B800h, eight pages of 4096 bytes
  kMonochrome,  // 4 KiB at B000h, one page
};

// One text cell as video memory holds it: the code page 437 character at the
// lower address, the attribute (bits 0-3 foreground, 4-6 background, 7 blink)
// above it.
struct ScreenCell {
  std::uint8_t character = ' ';
  std::uint8_t attribute = 0x07;
  friend bool operator==(const ScreenCell&, const ScreenCell&) = default;
};

struct VideoAdapterSetup {
  DisplayAdapterKind kind = DisplayAdapterKind::kColour;
  std::uint8_t columns = kScreenColumns;  // text columns in the BIOS data area
};

// The console cursor as the BIOS keeps it. Positions count from 1; the column
// may stand one past the last (81) after a character in the last column.
struct ConsoleCursor {
  int row = 1;
  int column = 1;
  bool shown = false;  // whether the display shows its blinking text cursor there
  friend bool operator==(const ConsoleCursor&, const ConsoleCursor&) = default;
};

// A PC text-mode display adapter as plain state: video memory, the BIOS data
// area values that describe it, its status register and the interrupt flag.
// Memory starts as blanks in attribute 07h, as after a mode set. Nothing here
// waits or draws; a renderer reads the visible page and the cursor, and uses
// ChangeCount() to skip work when nothing changed.
class EmulatedVideoAdapter final : public PcVideoHardware {
 public:
  static constexpr int kDisplayReads = 3;
  static constexpr int kRetraceReads = 2;

  explicit EmulatedVideoAdapter(VideoAdapterSetup setup = {});

  // PcVideoHardware
  std::uint8_t ReadBiosByte(std::uint16_t offset) override;
  std::uint16_t ReadBiosWord(std::uint16_t offset) override;
  void StoreCell(std::uint16_t segment, std::uint16_t offset, std::uint16_t cell) override;
  // The installed adapter's status port (CRT base + 6) runs through a short
  // cycle of reads: kDisplayReads in display time (bit 0 clear), then
  // kRetraceReads in retrace (bit 0 set), so a wait for either edge ends
  // within one cycle, and a store made mid-retrace can be told from one made
  // just after a retrace began.
  std::uint8_t ReadPort(std::uint16_t port) override;
  void DisableInterrupts() override { interrupts_enabled_ = false; }
  void EnableInterrupts() override { interrupts_enabled_ = true; }

  DisplayAdapterKind Kind() const { return kind_; }
  std::uint16_t MemorySegment() const { return segment_; }
  std::size_t MemoryBytes() const { return memory_.size(); }
  std::uint16_t StatusPort() const;
  // The word at byte_offset from the start of video memory; 0 beyond its end.
  std::uint16_t MemoryWord(std::size_t byte_offset) const;

  // Text columns per row, as the BIOS data area says now.
  int ScreenColumns() const;
  // The displayed page: 0 to 7 on colour; always 0 on monochrome.
  int VisiblePage() const { return visible_page_; }
  void SetVisiblePage(int page);
  // A cell of the visible page at (row, column), counted from 1, laid out with
  // ScreenColumns() per row. Outside the memory: a blank in 07h.
  ScreenCell VisibleCell(int row, int column) const;
  // Stores a cell of the visible page; outside the memory it is dropped.
  void PutVisibleCell(int row, int column, ScreenCell cell);

  const ConsoleCursor& Cursor() const { return cursor_; }
  void SetCursorPosition(int row, int column);
  void SetCursorShown(bool shown);

  // Goes up whenever memory, the visible page or the cursor changes.
  std::uint64_t ChangeCount() const { return change_count_; }
  // Stores that fell outside the installed memory and were lost.
  std::size_t DroppedStoreCount() const { return dropped_stores_; }
  bool InterruptsEnabled() const { return interrupts_enabled_; }
  std::size_t StatusReadCount() const { return status_reads_; }

  // For tests that set up unusual BIOS values.
  void WriteBiosByte(std::uint16_t offset, std::uint8_t value);
  void WriteBiosWord(std::uint16_t offset, std::uint16_t value);

 private:
  // Byte offset into memory_ of (row, column) of the visible page, or -1.
  long VisibleCellOffset(int row, int column) const;
  void StoreAt(std::size_t byte_offset, std::uint16_t cell);

  DisplayAdapterKind kind_;
  std::uint16_t segment_;
  std::vector<std::uint8_t> memory_;
  std::array<std::uint8_t, 256> bios_data_area_{};
  int visible_page_ = 0;
  ConsoleCursor cursor_;
  bool interrupts_enabled_ = true;
  std::uint64_t change_count_ = 0;
  std::size_t dropped_stores_ = 0;
  std::size_t status_reads_ = 0;
};

}  // namespace quorvane::platform
