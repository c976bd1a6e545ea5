#pragma once

#include <cstdint>
#include <vector>

#include "platform/pc_video_hardware.h"

namespace quorvane::testing {

// One call that reached the hardware, with what it carried.
struct HardwareEvent {
  enum class Kind { kBiosRead, kStore, kPortRead, kDisableInterrupts, kEnableInterrupts };
  Kind kind;
  std::uint16_t segment_or_port = 0;
  std::uint16_t offset = 0;
  std::uint16_t value = 0;  // the cell stored, or the byte a port read returned
};

// Passes every call on to `inner` and keeps the sequence, so a test can check
// the order of waits, stores and interrupt control.
class RecordingVideoHardware final : public platform::PcVideoHardware {
 public:
  explicit RecordingVideoHardware(platform::PcVideoHardware& inner) : inner_(inner) {}

  std::uint8_t ReadBiosByte(std::uint16_t offset) override {
    events_.push_back({HardwareEvent::Kind::kBiosRead, 0x0040, offset, 0});
    return inner_.ReadBiosByte(offset);
  }
  std::uint16_t ReadBiosWord(std::uint16_t offset) override {
    events_.push_back({HardwareEvent::Kind::kBiosRead, 0x0040, offset, 0});
    return inner_.ReadBiosWord(offset);
  }
  void StoreCell(std::uint16_t segment, std::uint16_t offset, std::uint16_t cell) override {
    events_.push_back({HardwareEvent::Kind::kStore, segment, offset, cell});
    inner_.StoreCell(segment, offset, cell);
  }
  std::uint8_t ReadPort(std::uint16_t port) override {
    const std::uint8_t value = inner_.ReadPort(port);
    events_.push_back({HardwareEvent::Kind::kPortRead, port, 0, value});
    return value;
  }
  void DisableInterrupts() override {
    events_.push_back({HardwareEvent::Kind::kDisableInterrupts});
    inner_.DisableInterrupts();
  }
  void EnableInterrupts() override {
    events_.push_back({HardwareEvent::Kind::kEnableInterrupts});
    inner_.EnableInterrupts();
  }

  const std::vector<HardwareEvent>& Events() const { return events_; }
  std::vector<HardwareEvent> Stores() const {
    std::vector<HardwareEvent> stores;
    for (const auto& event : events_) {
      if (event.kind == HardwareEvent::Kind::kStore) stores.push_back(event);
    }
    return stores;
  }
  void Clear() { events_.clear(); }

 private:
  platform::PcVideoHardware& inner_;
  std::vector<HardwareEvent> events_;
};

}  // namespace quorvane::testing
