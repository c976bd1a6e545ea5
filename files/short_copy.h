#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace quorvane::files {

// Copies and fills for the few dozen bytes of a typical line, without a call
// into the C library. CopyShort is exact: each size class is two fixed-size
// moves that overlap as far as needed, so nothing outside [to, to + count) is
// written and nothing outside [from, from + count) is read. Longer runs go to
// memcpy and memset.
namespace short_copy_detail {
template <std::size_t N>
inline void Move(char* to, const char* from) {
  char chunk[N];
  std::memcpy(chunk, from, N);  // fixed sizes: the compiler makes loads and stores of them
  std::memcpy(to, chunk, N);
}
}  // namespace short_copy_detail

inline void CopyShort(char* to, const char* from, std::size_t count) {
  using short_copy_detail::Move;
  if (count >= 16) {
    if (count > 32) {
      std::memcpy(to, from, count);
      return;
    }
    Move<16>(to, from);
    Move<16>(to + count - 16, from + count - 16);
  } else if (count >= 8) {
    Move<8>(to, from);
    Move<8>(to + count - 8, from + count - 8);
  } else if (count >= 4) {
    Move<4>(to, from);
    Move<4>(to + count - 4, from + count - 4);
  } else if (count > 0) {
    to[0] = from[0];
    to[count / 2] = from[count / 2];
    to[count - 1] = from[count - 1];
  }
}

// Where both sides have kCopySlack bytes to spare after `count` (readable
// after `from`, writable after `to`), a line of up to that many bytes is
// copied as one fixed block, the same moves for every length: no branch on
// the length to guess wrong. The bytes past `count` are left as garbage.
inline constexpr std::size_t kCopySlack = 64;

inline void CopyWithSlack(char* to, const char* from, std::size_t count) {
  if (count > kCopySlack) {
    std::memcpy(to, from, count);
    return;
  }
  short_copy_detail::Move<kCopySlack>(to, from);
}

// Blanks with kCopySlack writable bytes to spare after `count`.
inline void FillBlanksWithSlack(char* to, std::size_t count) {
  static constexpr char kBlanks[kCopySlack] = {
      ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
      ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
      ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
      ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  if (count > kCopySlack) {
    std::memset(to, ' ', count);
    return;
  }
  short_copy_detail::Move<kCopySlack>(to, kBlanks);
}

}  // namespace quorvane::files
