#include "rules/xbase_line_bits.h"

#include <array>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quorvane::rules {
namespace {

// What each byte is to the scan, a bit a mask.
enum : unsigned char { kSpecialBit = 1, kSeparatorBit = 2 };

constexpr std::array<unsigned char, 256> kByteBits = [] {
  std::array<unsigned char, 256> bits{};
  for (const unsigned char c : {'"', '\'', '[', '&'}) bits[c] = kSpecialBit;
  for (const unsigned char c : {';', '/'}) bits[c] = kSpecialBit | kSeparatorBit;
  return bits;
}();

#if defined(__SSE2__)
// The specials and the separators of sixteen bytes, a bit each.
struct BlockBits {
  unsigned specials;
  unsigned separators;
};

BlockBits BitsOf(__m128i block) {
  const auto is = [block](char c) { return _mm_cmpeq_epi8(block, _mm_set1_epi8(c)); };
  const __m128i separators = _mm_or_si128(is(';'), is('/'));
  const __m128i specials =
      _mm_or_si128(_mm_or_si128(separators, _mm_or_si128(is('"'), is('\''))), _mm_or_si128(is('['), is('&')));
  return {static_cast<unsigned>(_mm_movemask_epi8(specials)), static_cast<unsigned>(_mm_movemask_epi8(separators))};
}

__m128i Load16(const char* bytes) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes)); }

// Eight bytes into the low half of a block, the high half zero.
__m128i Load8(const char* bytes) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes)); }

// Four bytes into the low quarter, the rest zero.
__m128i Load4(const char* bytes) {
  std::int32_t word;
  std::memcpy(&word, bytes, sizeof word);
  return _mm_cvtsi32_si128(word);
}
#endif

}  // namespace

LineBits::Masks LineBits::BytewiseMasks(const char* bytes, std::size_t size) {
  Masks masks;
  for (std::size_t i = 0; i < size && i < kSpan; ++i) {
    const unsigned char bits = kByteBits[static_cast<unsigned char>(bytes[i])];
    masks.specials |= std::uint64_t{(bits & kSpecialBit) != 0} << i;
    masks.separators |= std::uint64_t{(bits & kSeparatorBit) != 0} << i;
  }
  return masks;
}

std::size_t LineBits::NextSpecialElsewhere(std::size_t pos) {
  for (;;) {
    if (pos >= text_.size()) return text_.size();
    Cover(pos);
    const std::uint64_t ahead = specials_ >> (pos - base_);
    if (ahead != 0) return pos + static_cast<std::size_t>(std::countr_zero(ahead));
    pos = base_ + kSpan;
  }
}

bool LineBits::HoldsSeparatorElsewhere(std::size_t pos) {
  for (;;) {
    if (pos >= text_.size()) return false;
    Cover(pos);
    if (SeparatorIn(pos, separators_ >> (pos - base_))) return true;
    pos = base_ + kSpan;
  }
}

void LineBits::Find(std::size_t pos) {
  base_ = pos;
  const char* const bytes = text_.data() + pos;
  const std::size_t size = text_.size() - pos < kSpan ? text_.size() - pos : kSpan;
#if defined(__SSE2__)
  std::uint64_t specials = 0;
  std::uint64_t separators = 0;
  const auto add = [&](const BlockBits& bits, std::size_t shift) {
    specials |= std::uint64_t{bits.specials} << shift;
    separators |= std::uint64_t{bits.separators} << shift;
  };
  if (size >= 16) {
    std::size_t at = 0;
    for (; at + 16 <= size; at += 16) add(BitsOf(Load16(bytes + at)), at);
    // The rest in a block that ends where the bytes do, over some found already.
    if (at < size) add(BitsOf(Load16(bytes + size - 16)), size - 16);
  } else if (size >= 4) {
    // The first and the last four or eight bytes, which overlap, in the two
    // halves of one block; the zeros between are no specials.
    const std::size_t half = size >= 8 ? 8 : 4;
    const __m128i low = half == 8 ? Load8(bytes) : Load4(bytes);
    const __m128i high = half == 8 ? Load8(bytes + size - 8) : Load4(bytes + size - 4);
    const BlockBits bits = BitsOf(_mm_unpacklo_epi64(low, high));
    const unsigned keep = (1u << half) - 1;
    add({bits.specials & keep, bits.separators & keep}, 0);
    add({(bits.specials >> 8) & keep, (bits.separators >> 8) & keep}, size - half);
  } else {
    const Masks masks = BytewiseMasks(bytes, size);
    specials = masks.specials;
    separators = masks.separators;
  }
  specials_ = specials;
  separators_ = separators;
#else
  const Masks masks = BytewiseMasks(bytes, size);
  specials_ = masks.specials;
  separators_ = masks.separators;
#endif
}

}  // namespace quorvane::rules
