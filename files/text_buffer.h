#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

#include "files/short_copy.h"

namespace quorvane::files {

// Bytes appended one run after another in one block, as a string would keep
// them but without its zeroing, its terminator or a call for a short copy.
// Room is reserved up front where the caller knows the size; beyond that the
// block grows by half again as much as it holds. Every failure to find room
// throws std::bad_alloc, and what is stored stays as it was. The block always
// has kCopySlack bytes to spare after what it holds, so its bytes can be
// copied from, and appended to it, with CopyWithSlack.
class TextBuffer {
 public:
  std::size_t size() const { return size_; }
  const char* data() const { return bytes_.get(); }
  char* data() { return bytes_.get(); }
  void clear() { size_ = 0; }
  void resize_down(std::size_t size) { size_ = std::min(size, size_); }

  // Room for `bytes` in all; a hint that is dropped when the memory is not there.
  void reserve(std::size_t bytes) {
    if (bytes <= static_cast<std::size_t>(-1) - kCopySlack && bytes + kCopySlack > capacity_) {
      MoveTo(bytes + kCopySlack, std::nothrow);
    }
  }
  void push_back(char c) {
    if (!HasRoom(1)) Grow(1);
    bytes_[size_++] = c;
  }
  void append(const char* from, std::size_t count) {
    if (!HasRoom(count)) Grow(count);
    CopyShort(bytes_.get() + size_, from, count);
    size_ += count;
  }
  // The same for bytes with kCopySlack readable bytes after them.
  void append_from_slack(const char* from, std::size_t count) {
    if (!HasRoom(count)) Grow(count);
    CopyWithSlack(bytes_.get() + size_, from, count);
    size_ += count;
  }

 private:
  // Room for `count` more bytes with the slack after them.
  bool HasRoom(std::size_t count) const {
    const std::size_t spare = capacity_ - size_;
    return spare > kCopySlack && count <= spare - kCopySlack;
  }
  void Grow(std::size_t more) {
    if (more > static_cast<std::size_t>(-1) - size_ - 2 * kCopySlack) throw std::bad_alloc();
    const std::size_t least = size_ + more + kCopySlack;
    const std::size_t half = size_ / 2 + 4096;
    const std::size_t wanted = half > static_cast<std::size_t>(-1) - least ? least : least + half;
    if (!MoveTo(wanted, std::nothrow)) MoveTo(least);
  }
  // A fresh block with the stored bytes in it: false, or std::bad_alloc, when
  // there is no room for one.
  bool MoveTo(std::size_t capacity, const std::nothrow_t&) {
    std::unique_ptr<char[]> larger(new (std::nothrow) char[capacity]);  // left unset
    if (!larger) return false;
    Adopt(std::move(larger), capacity);
    return true;
  }
  void MoveTo(std::size_t capacity) { Adopt(std::unique_ptr<char[]>(new char[capacity]), capacity); }
  void Adopt(std::unique_ptr<char[]> larger, std::size_t capacity) {
    if (size_ > 0) std::memcpy(larger.get(), bytes_.get(), size_);
    bytes_ = std::move(larger);
    capacity_ = capacity;
  }

  std::unique_ptr<char[]> bytes_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;  // 0, or at least size_ + kCopySlack
};

}  // namespace quorvane::files
