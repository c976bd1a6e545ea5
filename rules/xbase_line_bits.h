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
  explicit LineBits(std::string_view text) : text_(text) {}

  std::string_view text() const { return text_; }

  // The first position at or after `pos` that holds a quote, "[", ";", "/"
  // or "&" (the size when none).
  std::size_t NextSpecial(std::size_t pos) {
    for (;;) {
      if (pos >= text_.size()) return text_.size();
      Cover(pos);
      const std::uint64_t ahead = specials_ >> (pos - base_);
      if (ahead != 0) return pos + static_cast<std::size_t>(std::countr_zero(ahead));
      pos = base_ + kSpan;
    }
  }

  // Whether the line holds a ";" or a "/*" at or after `pos`.
  bool HoldsSeparatorFrom(std::size_t pos) {
    for (;;) {
      if (pos >= text_.size()) return false;
      Cover(pos);
      for (std::uint64_t ahead = separators_ >> (pos - base_); ahead != 0; ahead &= ahead - 1) {
        const std::size_t at = pos + static_cast<std::size_t>(std::countr_zero(ahead));
        if (text_[at] == ';' || (at + 1 < text_.size() && text_[at + 1] == '*')) return true;
      }
      pos = base_ + kSpan;
    }
  }

  // The bits of up to 64 bytes, byte i at bit i.
  struct Masks {
    std::uint64_t specials = 0;
    std::uint64_t separators = 0;  // ";" and "/"
  };
  // The bits of the first 64 bytes of `text`, as a scan finds them.
  static Masks MasksOf(std::string_view text) {
    LineBits line(text);
    line.Cover(0);
    return {line.specials_, line.separators_};
  }
  // The same found a byte at a time, whatever the host: what the vector
  // form must agree with.
  static Masks BytewiseMasks(const char* bytes, std::size_t size);

 private:
  static constexpr std::size_t kSpan = 64;

  // Makes the bits cover `pos`, which lies in the line.
  void Cover(std::size_t pos) {
    if (pos - base_ >= kSpan || pos < base_) Find(pos);
  }
  // Finds the bits of the 64 bytes from `pos` (fewer at the end of the line).
  void Find(std::size_t pos);

  std::string_view text_;
  std::size_t base_ = static_cast<std::size_t>(-1);  // where the bits begin; none found yet
  std::uint64_t specials_ = 0;
  std::uint64_t separators_ = 0;
};

}  // namespace quorvane::rules
