#pragma once

#include <cstdint>

namespace quorvane::window {

// The six pieces of a frame, as code page 437 codes.
struct BorderStyle {
  std::uint8_t top_left;
  std::uint8_t top_right;
  std::uint8_t bottom_left;
  std::uint8_t bottom_right;
  std::uint8_t horizontal;
  std::uint8_t vertical;
};

inline constexpr BorderStyle kBlankBorder{32, 32, 32, 32, 32, 32};
inline constexpr BorderStyle kSingleBorder{218, 191, 192, 217, 196, 179};          // ┌┐└┘─│
inline constexpr BorderStyle kDoubleBorder{201, 187, 200, 188, 205, 186};          // ╔╗╚╝═║
inline constexpr BorderStyle kDoubleSidesBorder{214, 183, 211, 189, 196, 186};     // ╓╖╙╜─║
inline constexpr BorderStyle kDoubleTopBottomBorder{213, 184, 212, 190, 205, 179}; // ╒╕╘╛═│

// Styles 0 to 3 as numbered; every style from 4 to 255 is the last one.
constexpr const BorderStyle& BorderStyleFor(std::uint8_t style) {
  switch (style) {
    case 0: return kBlankBorder;
    case 1: return kSingleBorder;
    case 2: return kDoubleBorder;
    case 3: return kDoubleSidesBorder;
    default: return kDoubleTopBottomBorder;
  }
}

}  // namespace quorvane::window
