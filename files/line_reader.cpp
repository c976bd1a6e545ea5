#include "files/line_reader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "files/failure_texts.h"

namespace quorvane::files {
namespace {

constexpr char kCR = 0x0D;
constexpr char kLF = 0x0A;
constexpr char kNUL = 0x00;
constexpr char kCtrlZ = 0x1A;

// What each byte is to the reading rules, looked up rather than compared.
enum ByteClass : unsigned char { kText = 0, kSpecial = 1, kBlank = 2 };

constexpr std::array<unsigned char, 256> kByteClasses = [] {
  std::array<unsigned char, 256> classes{};
  for (int c = 0; c <= 32; ++c) classes[static_cast<std::size_t>(c)] = kBlank;
  for (const char c : {kCR, kLF, kNUL, kCtrlZ}) classes[static_cast<unsigned char>(c)] = kSpecial;
  return classes;
}();

constexpr unsigned char ClassOf(char c) { return kByteClasses[static_cast<unsigned char>(c)]; }
constexpr bool IsSpecial(char c) { return ClassOf(c) == kSpecial; }
// A blank (0 to 32) that is no line end, NUL or end of file.
constexpr bool IsOrdinaryBlank(char c) { return ClassOf(c) == kBlank; }

#if defined(__SSE2__)
// The bytes of a 16-byte block that are CR, LF, NUL or Ctrl-Z, a bit each.
int SpecialBytes(__m128i block) {
  const __m128i special = _mm_or_si128(
      _mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8(kCR)), _mm_cmpeq_epi8(block, _mm_set1_epi8(kLF))),
      _mm_or_si128(_mm_cmpeq_epi8(block, _mm_setzero_si128()), _mm_cmpeq_epi8(block, _mm_set1_epi8(kCtrlZ))));
  return _mm_movemask_epi8(special);
}

// The bytes of a 16-byte block from 0 to 32, a bit each: the unsigned maximum
// with 32 is 32 just for those.
int BlankBytes(__m128i block) {
  const __m128i space = _mm_set1_epi8(' ');
  return _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(block, space), space));
}

__m128i LoadBlock(const char* bytes) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes)); }
#endif

// The length of the run of ordinary bytes (none of CR, LF, NUL, Ctrl-Z) that
// `bytes` begins with, up to `size`. Sixteen bytes at a time where the host
// has the vector compares for it, else eight: in a word, the first byte below
// 20h or from 80h up is found at once, and only that byte is looked at (a tab
// or a letter from 80h up is text).
std::size_t OrdinaryRunLength(const char* bytes, std::size_t size) {
  std::size_t at = 0;
#if defined(__SSE2__)
  for (; at + 16 <= size; at += 16) {
    if (const int special = SpecialBytes(LoadBlock(bytes + at)); special != 0) {
      return at + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(special)));
    }
  }
#else
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
  while (std::endian::native == std::endian::little && at + 8 <= size) {
    std::uint64_t word;
    std::memcpy(&word, bytes + at, sizeof word);
    // Exact for the lowest flagged byte: no borrow reaches it from below.
    const std::uint64_t flagged = ((word - kOnes * 0x20) | word) & kHighBits;
    if (flagged == 0) {
      at += 8;
      continue;
    }
    at += static_cast<std::size_t>(std::countr_zero(flagged)) / 8;
    if (IsSpecial(bytes[at])) return at;
    ++at;
  }
#endif
  while (at < size && !IsSpecial(bytes[at])) ++at;
  return at;
}

// The length of the run of blanks other than CR, LF, NUL and Ctrl-Z that
// `bytes` begins with, up to `size`; sixteen at a time where the host can.
std::size_t OrdinaryBlanksLength(const char* bytes, std::size_t size) {
  std::size_t at = 0;
#if defined(__SSE2__)
  for (; at + 16 <= size; at += 16) {
    const __m128i block = LoadBlock(bytes + at);
    const unsigned ordinary = static_cast<unsigned>(BlankBytes(block) & ~SpecialBytes(block));
    if (ordinary != 0xFFFF) return at + static_cast<std::size_t>(std::countr_one(ordinary));
  }
#endif
  while (at < size && IsOrdinaryBlank(bytes[at])) ++at;
  return at;
}

// The UTF-8 byte order mark, which a file may begin with.
constexpr char kByteOrderMark[] = {'\xEF', '\xBB', '\xBF'};

// How the bytes from `bytes` stand to a mark whose three bytes may have
// NULs between them: the reading drops NULs, so such bytes are a mark in the
// rewritten file and must be one now, or a rerun would read the file anew.
// kMark with `length` the mark's bytes and NULs; kMaybe while the bytes so
// far could still become one; kNone otherwise.
enum class MarkMatch { kNone, kMaybe, kMark };
MarkMatch MatchMark(const char* bytes, std::size_t size, std::size_t& length) {
  std::size_t matched = 0;
  for (std::size_t at = 0; at < size; ++at) {
    if (bytes[at] == kNUL && matched != 0) continue;
    if (bytes[at] != kByteOrderMark[matched]) return MarkMatch::kNone;
    if (++matched == sizeof kByteOrderMark) {
      length = at + 1;
      return MarkMatch::kMark;
    }
  }
  return MarkMatch::kMaybe;
}

// How far the first block reads on past a short one to tell a mark: its
// three bytes and the NULs between them.
constexpr std::size_t kMarkRoom = 64;

void DropLast(std::string& line, std::size_t count) { line.resize(line.size() - count); }
void DropLast(TextBuffer& line, std::size_t count) { line.resize_down(line.size() - count); }

}  // namespace

LineReader::~LineReader() { Abandon(); }

void LineReader::AllocateBuffer() {
  if (buffer_) return;
  // A mark's bytes may come on after the first block (FillBuffer).
  buffer_.reset(new (std::nothrow) char[std::max(block_size_, kMarkRoom) + kCopySlack]);
  if (!buffer_) throw RunError(failure_text::kOutOfMemory, {FailureStep::OpenForReading, 0});
}

void LineReader::Reset() {
  count_ = 0;
  position_ = 0;
  at_end_ = false;
  window_end_ = 0;
  read_whole_ = false;
  fills_ = 0;
  first_line_end_.reset();
  at_start_ = true;
  byte_order_mark_ = false;
}

void LineReader::OpenForReading(const std::string& name, const platform::FileIdentity* must_be) {
  constexpr FailureStep kStep = FailureStep::OpenForReading;
  if (IsBadFileName(name)) throw RunError(failure_text::kBadFileName, {kStep, 0});
  AllocateBuffer();
  if (const platform::HostError error = host_->OpenForReading(name, handle_)) {
    // Gone, or something else in its place: not the file that was backed up.
    if (must_be != nullptr && (error.kind == platform::HostErrorKind::NotFound ||
                               error.kind == platform::HostErrorKind::NotRegularFile)) {
      throw RunError(failure_text::kFileChanged, {FailureStep::FileChanged, static_cast<std::uint16_t>(kStep)});
    }
    throw RunError(TextForHostError(error, FileCall::OpenForReading), {kStep, DetailOf(error.code)}, error);
  }
  open_ = true;
  bytes_.reset();
  in_place_ = false;
  Reset();
  has_read_identity_ = must_be != nullptr;
  if (must_be == nullptr) return;
  read_identity_ = *must_be;
  platform::FileIdentity identity;
  platform::HostError error;
  try {
    error = host_->GetIdentity(handle_, identity);
  } catch (...) {
    Abandon();
    throw;
  }
  if (error) FailClosed(TextForHostError(error, FileCall::Transfer), kStep, error);
  if (identity != *must_be) {
    Abandon();
    throw RunError(failure_text::kFileChanged, {FailureStep::FileChanged, static_cast<std::uint16_t>(kStep)});
  }
}

void LineReader::OpenBytesForReading(std::string_view bytes) {
  AllocateBuffer();
  open_ = true;
  has_read_identity_ = false;
  in_place_ = false;
  bytes_ = bytes;
  Reset();
}

void LineReader::OpenHeldBytes(std::string_view bytes, const platform::FileIdentity& identity) {
  AllocateBuffer();
  open_ = true;
  bytes_.reset();
  Reset();
  in_place_ = true;
  held_taken_ = false;
  held_ = bytes;
  has_read_identity_ = true;
  read_identity_ = identity;
  read_whole_ = bytes.size() == identity.size;
}

void LineReader::FailClosed(std::string_view text, FailureStep step, const platform::HostError& cause) {
  Abandon();
  throw RunError(text, {step, DetailOf(static_cast<std::uint64_t>(cause.code))}, cause);
}

void LineReader::CloseFile() {
  if (!open_) return;
  open_ = false;
  if (bytes_ || in_place_) {  // nothing of the host's is open
    bytes_.reset();
    return;
  }
  if (const platform::HostError error = host_->Close(handle_)) {
    throw RunError(TextForHostError(error, FileCall::Transfer), {FailureStep::CloseFile, DetailOf(error.code)},
                   error);
  }
}

void LineReader::Abandon() {
  if (!open_) return;
  open_ = false;
  if (bytes_ || in_place_) {  // nothing of the host's is open
    bytes_.reset();
    return;
  }
  host_->Close(handle_);
}

std::size_t LineReader::ReadInto(char* into, std::size_t size) {
  if (in_place_) return 0;  // FillBuffer gives the held bytes whole
  if (bytes_) {
    const std::size_t got = bytes_->copy(into, size);
    bytes_->remove_prefix(got);
    return got;
  }
  std::size_t got = 0;
  if (const platform::HostError error = host_->Read(handle_, into, size, got)) {
    FailClosed(TextForHostError(error, FileCall::Transfer), FailureStep::ReadBlock, error);
  }
  // The whole file in its first block: its bytes stay there until the next use.
  if (got != 0) {
    read_whole_ = fills_ == 0 && got == read_identity_.size && has_read_identity_;
    ++fills_;
  }
  return got;
}

void LineReader::FillBuffer() {
  position_ = 0;
  window_end_ = 0;
  if (in_place_ && !held_taken_) {
    held_taken_ = true;
    data_ = held_.data();
    count_ = held_.size();
  } else {
    data_ = buffer_.get();
    count_ = ReadInto(buffer_.get(), block_size_);
  }
  if (at_start_) [[unlikely]] {
    at_start_ = false;
    // A first block too short to tell whether a mark begins the data reads
    // on into the spare bytes, so that no block size cuts the mark.
    std::size_t length = 0;
    while (!in_place_ && count_ != 0 && count_ < kMarkRoom &&
           MatchMark(buffer_.get(), count_, length) == MarkMatch::kMaybe) {
      const std::size_t more = ReadInto(buffer_.get() + count_, kMarkRoom - count_);
      if (more == 0) break;
      count_ += more;
    }
    if (MatchMark(data_, count_, length) == MarkMatch::kMark) {
      position_ = length;
      byte_order_mark_ = true;
    } else {
      // Bytes before the mark that the reading drops (NULs, LFs under the
      // DOS rules) or the layout may drop (the first line's leading blanks,
      // its start) would bring it to the start of the rewritten file, where
      // the next run reads it as one. It is read as one now, so that a rerun
      // changes nothing. Blanks the reader keeps stay before the first
      // line's text, moved up over the mark, for the layout to keep or drop
      // as it does any line's start.
      std::size_t before = 0;
      for (; before < count_; ++before) {
        const char c = data_[before];
        if (c != kNUL && !(c == kLF && line_ends_ != LineEnds::kUnix) && !IsOrdinaryBlank(c)) break;
      }
      if (before != 0 && MatchMark(data_ + before, count_ - before, length) == MarkMatch::kMark) {
        std::size_t start = before + length;
        char* block = WritableBlock();
        for (std::size_t at = before; at-- > 0;) {
          const char c = block[at];
          if (!drop_leading_blanks_ && IsOrdinaryBlank(c)) block[--start] = c;
        }
        position_ = start;
        byte_order_mark_ = true;
      }
    }
  }
}

char* LineReader::WritableBlock() {
  if (data_ == buffer_.get()) return buffer_.get();
  // Held bytes stay as they are: the comparison reads them after the reading.
  held_copy_.reset(new (std::nothrow) char[count_ + kCopySlack]);
  if (!held_copy_) throw RunError(failure_text::kOutOfMemory, {FailureStep::OpenForReading, 0});
  std::memcpy(held_copy_.get(), data_, count_ + kCopySlack);
  data_ = held_copy_.get();
  return held_copy_.get();
}

int LineReader::TakeByte() {
  if (at_end_) return kEnd;
  while (position_ == count_) {  // a block may hold nothing but a byte order mark
    FillBuffer();
    if (count_ == 0) {
      at_end_ = true;
      return kEnd;
    }
  }
  const char c = data_[position_++];
  if (c == kCtrlZ) {
    GiveBack();
    at_end_ = true;
    return kEnd;
  }
  return static_cast<unsigned char>(c);
}

// Appends the ordinary bytes that follow in the buffer in one go.
template <typename Line>
void LineReader::AppendOrdinaryRun(Line& line) {
  const char* bytes = data_;
  if (drop_leading_blanks_ && line.size() == line_start_) {
    position_ += OrdinaryBlanksLength(bytes + position_, count_ - position_);
  }
  const std::size_t start = position_;
  position_ += OrdinaryRunLength(bytes + position_, count_ - position_);
  line.append(bytes + start, position_ - start);
}

bool LineReader::AtEndOfFile() {
  if (position_ < count_ && !at_end_ && data_[position_] != kCtrlZ) return false;
  if (TakeByte() == kEnd) return true;
  GiveBack();
  return false;
}

#if defined(__SSE2__)
void LineReader::LoadWindow(std::size_t start) {
  std::uint64_t specials = 0;
  std::uint64_t blanks = 0;
  std::uint64_t separators = 0;
  for (std::size_t part = 0; part < kWindow / 16; ++part) {
    const __m128i block = LoadBlock(data_ + start + 16 * part);
    const auto special = static_cast<unsigned>(SpecialBytes(block));
    const auto blank = static_cast<unsigned>(BlankBytes(block)) & ~special;
    specials |= std::uint64_t{special} << (16 * part);
    blanks |= std::uint64_t{blank} << (16 * part);
    if (note_separators_) {
      const auto separator = static_cast<unsigned>(_mm_movemask_epi8(
          _mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8(';')), _mm_cmpeq_epi8(block, _mm_set1_epi8('/')))));
      separators |= std::uint64_t{separator} << (16 * part);
    }
  }
  window_start_ = start;
  window_end_ = start + kWindow;
  window_specials_ = specials;
  window_blanks_ = blanks;
  window_separators_ = separators;
}
#endif

#if defined(__SSE2__)
// A line that runs on past the window, whose ';' and '/' are wanted too:
// the window after this one, which begins where this one ends, holds the
// rest of the line as a rule (and serves the lines after it). Out of line,
// so that the plain reading's registers stay as they are.
inline std::size_t LineReader::EndInNextWindow(unsigned offset) {
  const bool separators_before = offset < kWindow && (window_separators_ >> offset) != 0;
  LoadWindow(window_end_);
  if (window_specials_ == 0) {
    line_may_hold_separators_ = true;
    return window_end_ + OrdinaryRunLength(data_ + window_end_, count_ - window_end_);
  }
  const auto length = static_cast<unsigned>(std::countr_zero(window_specials_));
  const std::uint64_t within = (std::uint64_t{1} << length) - 1;  // length < kWindow
  line_may_hold_separators_ = separators_before || (window_separators_ & within) != 0;
  return window_start_ + length;
}
#endif

// Where the buffer holds a window's worth from the line on, the line's blanks
// and end are found in the bits of the window, which serve the lines after it
// too; a line that runs past the window is scanned on from its end. Noting
// separators, such a line's end is found in the next window instead, whose
// bits tell of the rest of the line.
template <bool kNoteSeparators>
bool LineReader::TakeLine(std::string_view& line) {
  if (position_ >= count_ || at_end_) return false;
  const char* bytes = data_;
  std::size_t start = position_;
  std::size_t end = 0;
#if defined(__SSE2__)
  if (position_ < window_start_ || position_ >= window_end_) {
    if (count_ - position_ >= kWindow) LoadWindow(position_);
  }
  if (position_ >= window_start_ && position_ < window_end_) {
    auto offset = static_cast<unsigned>(start - window_start_);
    if (drop_leading_blanks_) {
      // Bits past the window shift in as zeros, not blanks: the count stops there.
      const auto blanks = static_cast<unsigned>(std::countr_zero(~(window_blanks_ >> offset)));
      start += blanks;
      offset += blanks;
      if (start == window_end_) start += OrdinaryBlanksLength(bytes + start, count_ - start);
    }
    const std::uint64_t specials = offset < kWindow ? window_specials_ >> offset : 0;
    if (specials != 0) {
      const auto length = static_cast<unsigned>(std::countr_zero(specials));
      end = start + length;
      if constexpr (kNoteSeparators) {
        // The line lies in the window: its ';' and '/' bits say whether it holds any.
        const std::uint64_t within = length >= kWindow ? ~std::uint64_t{0} : (std::uint64_t{1} << length) - 1;
        line_may_hold_separators_ = ((window_separators_ >> offset) & within) != 0;
      }
    } else if (kNoteSeparators && start <= window_end_ && count_ - window_end_ >= kWindow) {
      end = EndInNextWindow(offset);
    } else {
      end = window_end_ + OrdinaryRunLength(bytes + window_end_, count_ - window_end_);
      line_may_hold_separators_ = true;
    }
  } else
#endif
  {
    line_may_hold_separators_ = true;
    if (drop_leading_blanks_ && IsOrdinaryBlank(bytes[start])) {
      start += OrdinaryBlanksLength(bytes + start, count_ - start);
    }
    end = start + OrdinaryRunLength(bytes + start, count_ - start);
  }
  if (end == count_) return false;
  std::size_t next = end + 1;
  if (bytes[end] == kCR && next < count_ && bytes[next] == kLF) {
    NoteLineEnd(LineEnd::kCrLf);
    ++next;
  } else if (bytes[end] == kLF && line_ends_ == LineEnds::kUnix) {
    NoteLineEnd(LineEnd::kLf);
  } else {
    return false;
  }
  line = std::string_view(bytes + start, end - start);
  position_ = next;
  return true;
}

template bool LineReader::TakeLine<false>(std::string_view& line);
template bool LineReader::TakeLine<true>(std::string_view& line);

void LineReader::ReadLine(std::string& line) {
  line.clear();
  ReadLineOnto(line);
}

void LineReader::ReadLineOnto(std::string& line) {
  // Most lines are whole in the buffer already.
  if (std::string_view taken; TakeLineInBuffer(taken)) {
    line.append(taken);
    return;
  }
  ReadLineInto(line);
}

void LineReader::ReadLineOnto(TextBuffer& line) { ReadLineInto(line); }

template <typename Line>
void LineReader::ReadLineInto(Line& line) {
  line_start_ = line.size();
  int byte = TakeByte();
  if (byte == kEnd) throw RunError(failure_text::kInputPastEnd, {FailureStep::ReadPastEnd, 0});
  for (;;) {
    switch (static_cast<char>(byte)) {
      case kCR: {
        const int next = TakeByte();
        if (next != kEnd && next != kLF) GiveBack();
        NoteLineEnd(LineEnd::kCrLf);
        return;
      }
      case kLF: {
        if (line_ends_ == LineEnds::kUnix) {
          NoteLineEnd(LineEnd::kLf);
          return;
        }
        // An LF never ends a line, and the byte after a run of them is text
        // even when it is a CR (the NULs among them are dropped, as
        // anywhere, and separate nothing). The LFs that end the file end
        // its last line instead: a line never ends in an LF of its own, so
        // a line written back with CR LF reads as the same line again.
        std::size_t line_feeds = 1;
        line.push_back(kLF);
        int next = TakeByte();
        while (next == kLF || next == kNUL) {
          if (next == kLF) {
            line.push_back(kLF);
            ++line_feeds;
          }
          next = TakeByte();
        }
        if (next == kEnd) {
          DropLast(line, line_feeds);
          return;
        }
        line.push_back(static_cast<char>(next));
        break;
      }
      case kNUL:
        break;
      default:
        if (!(drop_leading_blanks_ && line.size() == line_start_ && IsOrdinaryBlank(static_cast<char>(byte)))) {
          line.push_back(static_cast<char>(byte));
        }
        AppendOrdinaryRun(line);
        break;
    }
    byte = TakeByte();
    if (byte == kEnd) return;
  }
}

}  // namespace quorvane::files
