/*
 * Models a PC text display as plain memory, a small BIOS data area, a cursor and a status port.
 * Stores arrive either by segment and offset or by row and column of the visible page, and both
 * routes end in StoreAt, which counts real changes. A renderer compares the change count to learn
 * whether it must look again. Stores outside the memory are dropped and tallied, never an error.
 */
#include "platform/emulated_video_adapter.h"

namespace quorvane::platform {
namespace {

constexpr std::size_t kColourMemoryBytes = 32 * 1024;
constexpr std::size_t kMonochromeMemoryBytes = 4 * 1024;
constexpr int kColourPages = 8;
// A space (20h) in the low byte, attribute 07h in the high byte.
constexpr std::uint16_t kBlankCell = 0x0720;

}  // namespace

EmulatedVideoAdapter::EmulatedVideoAdapter(VideoAdapterSetup setup)
    : kind_(setup.kind),
      segment_(setup.kind == DisplayAdapterKind::kColour ? pc::kColourSegment
                                                         : pc::kMonochromeSegment),
      memory_(setup.kind == DisplayAdapterKind::kColour ? kColourMemoryBytes
                                                        : kMonochromeMemoryBytes) {
  // Each cell takes two bytes, the character first and its attribute after it.
  for (std::size_t offset = 0; offset < memory_.size(); offset += 2) {
    memory_[offset] = kBlankCell & 0xFF;
    memory_[offset + 1] = kBlankCell >> 8;
  }
  const bool colour = kind_ == DisplayAdapterKind::kColour;
  WriteBiosByte(pc::kBiosEquipmentList, colour ? pc::kEquipmentColour80 : pc::kEquipmentMonochrome);
  WriteBiosWord(pc::kBiosScreenColumns, setup.columns);
  WriteBiosWord(pc::kBiosCrtBasePort,
                colour ? pc::kColourCrtBasePort : pc::kMonochromeCrtBasePort);
  // The BIOS writes above raised the count; a new adapter starts at 0.
  change_count_ = 0;
}

std::uint8_t EmulatedVideoAdapter::ReadBiosByte(std::uint16_t offset) {
  // Offsets past the 256 bytes kept here read as 0, and writes to them are ignored.
  return offset < bios_data_area_.size() ? bios_data_area_[offset] : 0;
}

std::uint16_t EmulatedVideoAdapter::ReadBiosWord(std::uint16_t offset) {
  // Low byte first, as on the PC. A word read at offset 255 has 0 as its high byte.
  const auto low = ReadBiosByte(offset);
  const auto high = ReadBiosByte(static_cast<std::uint16_t>(offset + 1));
  return static_cast<std::uint16_t>(low | (high << 8));
}

void EmulatedVideoAdapter::WriteBiosByte(std::uint16_t offset, std::uint8_t value) {
  if (offset < bios_data_area_.size()) bios_data_area_[offset] = value;
  // Counted even when the value is the same or lies outside the area, unlike a cell store.
  ++change_count_;
}

void EmulatedVideoAdapter::WriteBiosWord(std::uint16_t offset, std::uint16_t value) {
  WriteBiosByte(offset, static_cast<std::uint8_t>(value & 0xFF));
  WriteBiosByte(static_cast<std::uint16_t>(offset + 1), static_cast<std::uint8_t>(value >> 8));
}

void EmulatedVideoAdapter::StoreCell(std::uint16_t segment, std::uint16_t offset,
                                     std::uint16_t cell) {
  // Segment and offset are joined into a linear address, so different pairs can reach the same
  // cell: B900:0000 lies 4096 bytes past B800:0000, the start of the second colour page.
  const long linear = static_cast<long>(segment) * 16 + offset;
  const long start = static_cast<long>(segment_) * 16;
  const long byte_offset = linear - start;
  // Both bytes of the cell must fit; one that would straddle the end is dropped whole.
  if (byte_offset < 0 || byte_offset + 1 >= static_cast<long>(memory_.size())) {
    ++dropped_stores_;
    return;
  }
  StoreAt(static_cast<std::size_t>(byte_offset), cell);
}

void EmulatedVideoAdapter::StoreAt(std::size_t byte_offset, std::uint16_t cell) {
  const auto character = static_cast<std::uint8_t>(cell & 0xFF);
  const auto attribute = static_cast<std::uint8_t>(cell >> 8);
  // Storing what is already there leaves the count alone, so a program that rewrites the same
  // screen causes no redraw.
  if (memory_[byte_offset] == character && memory_[byte_offset + 1] == attribute) return;
  memory_[byte_offset] = character;
  memory_[byte_offset + 1] = attribute;
  ++change_count_;
}

std::uint16_t EmulatedVideoAdapter::StatusPort() const {
  const std::uint16_t base = kind_ == DisplayAdapterKind::kColour ? pc::kColourCrtBasePort
                                                                   : pc::kMonochromeCrtBasePort;
  return static_cast<std::uint16_t>(base + pc::kStatusPortDistance);
}

std::uint8_t EmulatedVideoAdapter::ReadPort(std::uint16_t port) {
  // Reads of other ports do not advance the status cycle.
  if (port != StatusPort()) return 0xFF;
  // Reads 0 to 2 give display time, 3 and 4 give retrace, and read 5 starts the cycle again.
  const auto phase = static_cast<int>(status_reads_ % (kDisplayReads + kRetraceReads));
  ++status_reads_;
  return phase < kDisplayReads ? 0x00 : pc::kStatusRetrace;
}

std::uint16_t EmulatedVideoAdapter::MemoryWord(std::size_t byte_offset) const {
  if (byte_offset + 1 >= memory_.size()) return 0;
  return static_cast<std::uint16_t>(memory_[byte_offset] | (memory_[byte_offset + 1] << 8));
}

int EmulatedVideoAdapter::ScreenColumns() const {
  // Takes the low byte of the word, enough for widths up to 255.
  return bios_data_area_[pc::kBiosScreenColumns];
}

void EmulatedVideoAdapter::SetVisiblePage(int page) {
  const int pages = kind_ == DisplayAdapterKind::kColour ? kColourPages : 1;
  // A page the adapter lacks is ignored and the present one stays visible.
  if (page < 0 || page >= pages || page == visible_page_) return;
  visible_page_ = page;
  ++change_count_;
}

long EmulatedVideoAdapter::VisibleCellOffset(int row, int column) const {
  const int columns = ScreenColumns();
  // Both count from 1. With 0 columns in the BIOS area no column passes, so every cell is outside.
  if (row < 1 || row > kScreenRows || column < 1 || column > columns) return -1;
  // With 80 columns on page 1, row 2, column 3 lies at 4096 + (80 + 2) * 2 = 4260.
  const long offset = static_cast<long>(visible_page_) * pc::kPageBytes +
                      (static_cast<long>(row - 1) * columns + (column - 1)) * 2;
  // A large column count can push the lower rows past the end of memory, hence this second test.
  return offset + 1 < static_cast<long>(memory_.size()) ? offset : -1;
}

ScreenCell EmulatedVideoAdapter::VisibleCell(int row, int column) const {
  const long offset = VisibleCellOffset(row, column);
  if (offset < 0) return ScreenCell{};
  const auto at = static_cast<std::size_t>(offset);
  return ScreenCell{memory_[at], memory_[at + 1]};
}

void EmulatedVideoAdapter::PutVisibleCell(int row, int column, ScreenCell cell) {
  const long offset = VisibleCellOffset(row, column);
  if (offset < 0) {
    ++dropped_stores_;
    return;
  }
  // Packed as a word with the attribute on top, the form StoreAt takes apart again.
  StoreAt(static_cast<std::size_t>(offset),
          static_cast<std::uint16_t>(cell.character | (cell.attribute << 8)));
}

void EmulatedVideoAdapter::SetCursorPosition(int row, int column) {
  // Positions are stored without a range check, which lets the column stand one past the last; an
  // unchanged position is not counted.
  if (cursor_.row == row && cursor_.column == column) return;
  cursor_.row = row;
  cursor_.column = column;
  ++change_count_;
}

void EmulatedVideoAdapter::SetCursorShown(bool shown) {
  if (cursor_.shown == shown) return;
  cursor_.shown = shown;
  ++change_count_;
}

}  // namespace quorvane::platform
