#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quorvane::rules {

// The bytes of a line that the statement scan stops at, found 64 at a time
// and then read as bits: the quotes, "[", ";", "/" and "&" (what may end a
// statement or hide a ";" from it). A statement's end and the test for a
// separator then cost a few instructions a byte that matters rather than a
// test every byte. The bits cover 64 bytes of the line from where they were
// last found; a look past them finds the next 64. Never reads past the view
// it is given.
class LineBits {
 public:
  explicit LineBits(std::string_view text) : text_(text) { Find(0); }

  std::string_view text() const { return text_; }

  // The first position at or after `pos` that holds a quote, "[", ";", "/"
  // or "&" (the size when none).
  std::size_t NextSpecial(std::size_t pos) {
    // Most lines lie in the bits found first: one test. (A position before
    // them wraps round to a large offset.)
    if (const std::size_t offset = pos - base_; offset < kSpan) {
      if (const std::uint64_t ahead = specials_ >> offset; ahead != 0) {
        return pos + static_cast<std::size_t>(std::countr_zero(ahead));
      }
      if (text_.size() - base_ <= kSpan) return text_.size();
    }
    return NextSpecialElsewhere(pos);
  }

  // Whether the line holds a ";" or a "/*" at or after `pos`.
  bool HoldsSeparatorFrom(std::size_t pos) {
    if (const std::size_t offset = pos - base_; offset < kSpan) {
      if (SeparatorIn(pos, separators_ >> offset)) return true;
      if (text_.size() - base_ <= kSpan) return false;
    }
    return HoldsSeparatorElsewhere(pos);
  }

  // The bits of up to 64 bytes, byte i at bit i.
  struct Masks {
    std::uint64_t specials = 0;
    std::uint64_t separators = 0;  // ";" and "/"
  };
  // The bits of the first 64 bytes of `text`, as a scan finds them.
  static Masks MasksOf(std::string_view text) {
    const LineBits line(text);
    return {line.specials_, line.separators_};
  }
  // The same found a byte at a time, whatever the host: what the vector
  // form must agree with.
  static Masks BytewiseMasks(const char* bytes, std::size_t size);

 private:
  static constexpr std::size_t kSpan = 64;

  // Whether one of the ";" and "/" bits `ahead` (bit 0 at `pos`) is a ";"
  // or a "/" that begins a "/*".
  bool SeparatorIn(std::size_t pos, std::uint64_t ahead) const {
    for (; ahead != 0; ahead &= ahead - 1) {
      const std::size_t at = pos + static_cast<std::size_t>(std::countr_zero(ahead));
      if (text_[at] == ';' || (at + 1 < text_.size() && text_[at + 1] == '*')) return true;
    }
    return false;
  }
  // The searches above past the bits in hand: the first look at a line,
  // and the rest of a line longer than 64 bytes.
  std::size_t NextSpecialElsewhere(std::size_t pos);
  bool HoldsSeparatorElsewhere(std::size_t pos);

  // Makes the bits cover `pos`, which lies in the line.
  void Cover(std::size_t pos) {
    if (pos - base_ >= kSpan) Find(pos);
  }
  // Finds the bits of the 64 bytes from `pos` (fewer at the end of the line).
  void Find(std::size_t pos);

  std::string_view text_;
  std::size_t base_ = 0;  // where the bits begin
  std::uint64_t specials_ = 0;
  std::uint64_t separators_ = 0;
};

}  // namespace quorvane::rules
