#pragma once

#include <cstdint>

namespace quorvane::platform {

// The few PC hardware operations that drawing straight into text video memory
// needs: the BIOS data area at segment 0040h, 16-bit stores into video memory,
// port reads, and the processor's interrupt flag. The emulated adapter is the
// implementation on every host; tests may wrap it to watch the calls.
class PcVideoHardware {
 public:
  virtual ~PcVideoHardware() = default;

  // A byte or little-endian word of the BIOS data area, 0040h:offset.
  virtual std::uint8_t ReadBiosByte(std::uint16_t offset) = 0;
  virtual std::uint16_t ReadBiosWord(std::uint16_t offset) = 0;

  // Stores one cell (character in the low byte, attribute in the high byte)
  // at segment:offset. A store outside the installed adapter's memory is lost,
  // as on the PC.
  virtual void StoreCell(std::uint16_t segment, std::uint16_t offset, std::uint16_t cell) = 0;

  // Reads an I/O port; a port no device answers reads FFh.
  virtual std::uint8_t ReadPort(std::uint16_t port) = 0;

  virtual void DisableInterrupts() = 0;
  virtual void EnableInterrupts() = 0;
};

// Addresses and values of the PC that both sides of the interface agree on.
namespace pc {
inline constexpr std::uint16_t kBiosEquipmentList = 0x0010;  // byte; bits 4-5 initial video mode
inline constexpr std::uint16_t kBiosScreenColumns = 0x004A;  // word; text columns
inline constexpr std::uint16_t kBiosCrtBasePort = 0x0063;    // word; CRT controller port
inline constexpr std::uint8_t kEquipmentVideoModeMask = 0x30;
inline constexpr std::uint8_t kEquipmentMonochrome = 0x30;  // both bits set: 80x25 monochrome
inline constexpr std::uint8_t kEquipmentColour80 = 0x20;    // 80x25 colour
inline constexpr std::uint16_t kColourSegment = 0xB800;
inline constexpr std::uint16_t kMonochromeSegment = 0xB000;
inline constexpr std::uint16_t kColourCrtBasePort = 0x03D4;
inline constexpr std::uint16_t kMonochromeCrtBasePort = 0x03B4;
inline constexpr std::uint16_t kStatusPortDistance = 6;   // status register = CRT base + 6
inline constexpr std::uint8_t kStatusRetrace = 0x01;     // bit 0: in horizontal or vertical retrace
inline constexpr int kPageBytes = 4096;
}  // namespace pc

}  // namespace quorvane::platform
