#include "files/text_file.h"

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

// A read, write, close or flush the host refused, reported as such at `step`.
[[noreturn]] void StopTransfer(const platform::HostError& error, FailureStep step) {
  throw RunError(TextForHostError(error, FileCall::Transfer), {step, DetailOf(error.code)}, error);
}

// A name the host cannot hold at all; every name a directory returns passes.
bool IsBadFileName(const std::string& name) {
  return name.empty() || name.find('\0') != std::string::npos;
}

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

}  // namespace

TextFile::~TextFile() { Abandon(); }

void TextFile::AllocateBuffer(FailureStep step) {
  if (buffer_) return;
  buffer_.reset(new (std::nothrow) char[block_size_ + kCopySlack]);
  if (!buffer_) throw RunError(failure_text::kOutOfMemory, {step, 0});
}

void TextFile::Open(const std::string& name, Mode mode, const platform::FileIdentity* must_be) {
  const FailureStep step = mode == Mode::Reading || mode == Mode::Comparing
                               ? FailureStep::OpenForReading
                               : FailureStep::OpenForWriting;
  if (mode == Mode::Writing) cut_done_ = false;
  if (IsBadFileName(name)) throw RunError(failure_text::kBadFileName, {step, 0});
  AllocateBuffer(step);
  const bool reads = mode == Mode::Reading || mode == Mode::Comparing;
  const platform::HostError error = reads ? host_->OpenForReading(name, handle_)
                                          : host_->OpenForWriting(name, handle_);
  if (error) {
    // Gone, or something else in its place: not the file that was backed up.
    if (must_be != nullptr && (error.kind == platform::HostErrorKind::NotFound ||
                               error.kind == platform::HostErrorKind::NotRegularFile)) {
      throw RunError(failure_text::kFileChanged,
                     {FailureStep::FileChanged, static_cast<std::uint16_t>(step)});
    }
    const FileCall call = reads ? FileCall::OpenForReading : FileCall::OpenForWriting;
    throw RunError(TextForHostError(error, call), {step, DetailOf(error.code)}, error);
  }
  mode_ = mode;
  bytes_.reset();
  count_ = 0;
  position_ = 0;
  at_end_ = false;
  cut_pending_ = mode == Mode::Writing;
  read_whole_ = false;
  fills_ = 0;
  has_read_identity_ = mode == Mode::Reading && must_be != nullptr;
  if (has_read_identity_) read_identity_ = *must_be;
  if (mode == Mode::Reading) first_line_end_.reset();
  writes_guarded_ = mode == Mode::Writing && must_be != nullptr;
  if (writes_guarded_) read_as_ = *must_be;
  bytes_written_ = 0;
  links_at_open_ = 1;
  if (must_be == nullptr) return;
  try {
    CheckIdentity(*must_be, step);
    // Read again here: a name made since the backup must not see the rewrite.
    if (mode == Mode::Writing) {
      platform::FileStamp stamp;
      if (const platform::HostError refused = host_->GetStamp(handle_, stamp)) {
        FailClosed(TextForHostError(refused, FileCall::Transfer), step, refused);
      }
      links_at_open_ = stamp.links;
    }
  } catch (...) {
    // Even out of memory: a file left open for writing could be cut by a close.
    Abandon();
    throw;
  }
}

void TextFile::CheckIdentity(const platform::FileIdentity& must_be, FailureStep step) {
  platform::FileIdentity identity;
  if (const platform::HostError error = host_->GetIdentity(handle_, identity)) {
    FailClosed(TextForHostError(error, FileCall::Transfer), step, error);
  }
  if (identity != must_be) {
    host_->Close(handle_);
    mode_ = Mode::Closed;
    throw RunError(failure_text::kFileChanged,
                   {FailureStep::FileChanged, static_cast<std::uint16_t>(step)});
  }
}

void TextFile::OpenForReading(const std::string& name, const platform::FileIdentity* must_be) {
  Open(name, Mode::Reading, must_be);
}
void TextFile::OpenBytesForReading(std::string_view bytes) {
  AllocateBuffer(FailureStep::OpenForReading);
  mode_ = Mode::Reading;
  read_whole_ = false;
  has_read_identity_ = false;
  bytes_ = bytes;
  count_ = 0;
  position_ = 0;
  at_end_ = false;
  first_line_end_.reset();
}

void TextFile::OpenForWriting(const std::string& name, const platform::FileIdentity* must_be) {
  Open(name, Mode::Writing, must_be);
}

void TextFile::OpenForComparing(const std::string& name, const platform::FileIdentity& must_be) {
  differs_ = false;
  if (!compared_) {
    // With the slack of the buffer it may trade places with.
    compared_.reset(new (std::nothrow) char[block_size_ + kCopySlack]);
    if (!compared_) throw RunError(failure_text::kOutOfMemory, {FailureStep::OpenForReading, 0});
  }
  // A file read whole in its first block is still in the buffer: the layout
  // is compared with those bytes, and the file is not opened again.
  if (read_whole_ && read_identity_ == must_be && mode_ == Mode::Closed) {
    std::swap(buffer_, compared_);
    mode_ = Mode::Comparing;
    comparing_in_memory_ = true;
    compared_size_ = static_cast<std::size_t>(must_be.size);
    compared_offset_ = 0;
    count_ = 0;
    cut_pending_ = false;
    return;
  }
  comparing_in_memory_ = false;
  Open(name, Mode::Comparing, &must_be);
  mode_ = Mode::Comparing;
}

void TextFile::OpenMemoryForWriting(std::string& bytes) {
  AllocateBuffer(FailureStep::OpenForWriting);
  mode_ = Mode::Memory;
  memory_out_ = &bytes;
  bytes_.reset();
  count_ = 0;
  position_ = 0;
  cut_pending_ = false;
}

void TextFile::OpenForReplacing(const std::string& name, const platform::FileIdentity& must_be,
                                const platform::FileStamp& stamp) {
  cut_done_ = false;
  if (IsBadFileName(name)) throw RunError(failure_text::kBadFileName, {FailureStep::OpenForWriting, 0});
  AllocateBuffer(FailureStep::OpenForWriting);
  replacement_.emplace(*host_);
  try {
    handle_ = replacement_->Create(name, must_be, stamp);
  } catch (...) {
    replacement_.reset();
    throw;
  }
  mode_ = Mode::Replacing;
  bytes_.reset();
  count_ = 0;
  position_ = 0;
  cut_pending_ = false;
  writes_guarded_ = true;
  bytes_written_ = 0;
  NoteOwnChange(FailureStep::OpenForWriting);
}

void TextFile::FailClosed(std::string_view text, FailureStep step, const platform::HostError& cause) {
  Abandon();
  throw RunError(text, {step, DetailOf(static_cast<std::uint64_t>(cause.code))}, cause);
}

void TextFile::FillBuffer() {
  if (bytes_) {
    count_ = bytes_->copy(buffer_.get(), block_size_);
    bytes_->remove_prefix(count_);
    position_ = 0;
    window_end_ = 0;
    return;
  }
  std::size_t got = 0;
  if (const platform::HostError error = host_->Read(handle_, buffer_.get(), block_size_, got)) {
    FailClosed(TextForHostError(error, FileCall::Transfer), FailureStep::ReadBlock, error);
  }
  // The whole file in its first block: its bytes stay there until the next use.
  if (got != 0) {
    read_whole_ = fills_ == 0 && got == read_identity_.size && has_read_identity_;
    ++fills_;
  }
  count_ = got;
  position_ = 0;
  window_end_ = 0;
}

int TextFile::TakeByte() {
  if (at_end_) return kEnd;
  if (position_ == count_) {
    FillBuffer();
    if (count_ == 0) {
      at_end_ = true;
      return kEnd;
    }
  }
  const char c = buffer_[position_++];
  if (c == kCtrlZ) {
    GiveBack();
    at_end_ = true;
    return kEnd;
  }
  return static_cast<unsigned char>(c);
}

// Appends the ordinary bytes that follow in the buffer in one go.
template <typename Line>
void TextFile::AppendOrdinaryRun(Line& line) {
  const char* bytes = buffer_.get();
  if (drop_leading_blanks_ && line.size() == line_start_) {
    position_ += OrdinaryBlanksLength(bytes + position_, count_ - position_);
  }
  const std::size_t start = position_;
  position_ += OrdinaryRunLength(bytes + position_, count_ - position_);
  line.append(bytes + start, position_ - start);
}

bool TextFile::AtEndOfFile() {
  if (position_ < count_ && !at_end_ && buffer_[position_] != kCtrlZ) return false;
  if (TakeByte() == kEnd) return true;
  GiveBack();
  return false;
}

#if defined(__SSE2__)
void TextFile::LoadWindow(std::size_t start) {
  std::uint64_t specials = 0;
  std::uint64_t blanks = 0;
  std::uint64_t separators = 0;
  for (std::size_t part = 0; part < kWindow / 16; ++part) {
    const __m128i block = LoadBlock(buffer_.get() + start + 16 * part);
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
inline std::size_t TextFile::EndInNextWindow(unsigned offset) {
  const bool separators_before = offset < kWindow && (window_separators_ >> offset) != 0;
  LoadWindow(window_end_);
  if (window_specials_ == 0) {
    line_may_hold_separators_ = true;
    return window_end_ + OrdinaryRunLength(buffer_.get() + window_end_, count_ - window_end_);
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
bool TextFile::TakeLine(std::string_view& line) {
  if (position_ >= count_ || at_end_) return false;
  const char* bytes = buffer_.get();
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

template bool TextFile::TakeLine<false>(std::string_view& line);
template bool TextFile::TakeLine<true>(std::string_view& line);

void TextFile::ReadLine(std::string& line) {
  line.clear();
  ReadLineOnto(line);
}

void TextFile::ReadLineOnto(std::string& line) {
  // Most lines are whole in the buffer already.
  if (std::string_view taken; TakeLineInBuffer(taken)) {
    line.append(taken);
    return;
  }
  ReadLineInto(line);
}

void TextFile::ReadLineOnto(TextBuffer& line) { ReadLineInto(line); }

template <typename Line>
void TextFile::ReadLineInto(Line& line) {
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
        // even when it is a CR.
        line.push_back(kLF);
        int next = TakeByte();
        while (next == kLF) {
          line.push_back(kLF);
          next = TakeByte();
        }
        if (next == kEnd) return;
        if (next != kNUL) line.push_back(static_cast<char>(next));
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

void TextFile::WriteOutBuffer() {
  if (mode_ == Mode::Comparing) {
    CompareBuffer();
    return;
  }
  if (mode_ == Mode::Memory) {
    memory_out_->append(buffer_.get(), count_);
    count_ = 0;
    return;
  }
  if (cut_pending_) {
    if (writes_guarded_) CheckWrittenFileIs(read_as_, FailureStep::WriteBlock);
    if (const platform::HostError error = host_->CutToEmpty(handle_)) {
      FailClosed(TextForHostError(error, FileCall::Transfer), FailureStep::WriteBlock, error);
    }
    cut_pending_ = false;
    cut_done_ = true;
    if (count_ == 0) {
      if (writes_guarded_) NoteOwnChange(FailureStep::WriteBlock);
      return;
    }
  } else if (count_ == 0) {
    return;
  } else if (writes_guarded_) {
    CheckWrittenFileIs(own_change_, FailureStep::WriteBlock);
  }
  std::size_t written = 0;
  if (const platform::HostError error = host_->Write(handle_, buffer_.get(), count_, written)) {
    FailClosed(TextForHostError(error, FileCall::Transfer), FailureStep::WriteBlock, error);
  }
  if (written != count_) {
    FailClosed(failure_text::kDiskFull, FailureStep::WriteBlock, {platform::HostErrorKind::NoSpace, 0});
  }
  bytes_written_ += written;
  if (writes_guarded_) NoteOwnChange(FailureStep::WriteBlock);
  count_ = 0;
}

void TextFile::CompareBuffer() {
  if (comparing_in_memory_) {
    if (!differs_) {
      differs_ = count_ > compared_size_ - compared_offset_ ||
                 std::memcmp(compared_.get() + compared_offset_, buffer_.get(), count_) != 0;
      compared_offset_ += count_;
    }
    count_ = 0;
    return;
  }
  std::size_t held = 0;
  while (!differs_ && held < count_) {
    std::size_t got = 0;
    if (const platform::HostError error = host_->Read(handle_, compared_.get() + held, count_ - held, got)) {
      FailClosed(TextForHostError(error, FileCall::Transfer), FailureStep::ReadBlock, error);
    }
    if (got == 0) differs_ = true;  // the file ends before the text would
    held += got;
  }
  if (!differs_ && std::memcmp(compared_.get(), buffer_.get(), count_) != 0) differs_ = true;
  count_ = 0;
}

void TextFile::FinishReplacement() {
  if (const platform::HostError error = host_->GetIdentity(handle_, replacement_identity_)) {
    FailClosed(TextForHostError(error, FileCall::Transfer), FailureStep::CloseFile, error);
  }
  const platform::HostError closed = host_->Close(handle_);
  mode_ = Mode::Closed;
  try {
    if (closed) StopTransfer(closed, FailureStep::CloseFile);
    replacement_->PutInPlace();
  } catch (...) {
    cut_done_ = replacement_->placed();
    replacement_.reset();  // removes a new file that has not taken the name
    throw;
  }
  cut_done_ = true;  // the name holds the new text from here on
  replacement_.reset();
}

void TextFile::CheckWrittenFileIs(const platform::FileIdentity& expected, FailureStep seen_at) {
  platform::FileIdentity now;
  if (const platform::HostError error = host_->GetIdentity(handle_, now)) {
    FailClosed(TextForHostError(error, FileCall::Transfer), seen_at, error);
  }
  if (now == expected) return;
  Abandon();
  throw RunError(failure_text::kFileChanged, {FailureStep::FileChanged, static_cast<std::uint16_t>(seen_at)});
}

// A size other than the bytes written means another program wrote too,
// while the run's own write was made.
void TextFile::NoteOwnChange(FailureStep step) {
  if (const platform::HostError error = host_->GetIdentity(handle_, own_change_)) {
    FailClosed(TextForHostError(error, FileCall::Transfer), step, error);
  }
  if (own_change_.size == bytes_written_) return;
  Abandon();
  throw RunError(failure_text::kFileChanged, {FailureStep::FileChanged, static_cast<std::uint16_t>(step)});
}

void TextFile::Put(std::string_view bytes) {
  while (!bytes.empty()) {
    if (count_ == block_size_) WriteOutBuffer();
    const std::size_t room = std::min(block_size_ - count_, bytes.size());
    bytes.copy(buffer_.get() + count_, room);
    count_ += room;
    bytes.remove_prefix(room);
  }
}

void TextFile::PutBlanks(std::size_t count) {
  while (count > 0) {
    if (count_ == block_size_) WriteOutBuffer();
    const std::size_t room = std::min(block_size_ - count_, count);
    std::fill_n(buffer_.get() + count_, room, ' ');
    count_ += room;
    count -= room;
  }
}

void TextFile::WriteLine(std::string_view text) { WriteLine(0, text); }

void TextFile::WriteLine(std::size_t leading_blanks, std::string_view text) {
  WriteLine(leading_blanks, text, {});
}

void TextFile::WriteStoredLineInParts(std::size_t leading_blanks, std::string_view text,
                                      bool blank_after_first) {
  if (!blank_after_first || text.empty()) {
    WriteLine(leading_blanks, text, {});
    return;
  }
  const char head[] = {text[0], ' '};
  WriteLine(leading_blanks, std::string_view(head, 2), text.substr(1));
}

void TextFile::WriteLine(std::size_t leading_blanks, std::string_view head, std::string_view tail) {
  static constexpr char kCrLf[] = {kCR, kLF};
  PutBlanks(leading_blanks);
  Put(head);
  Put(tail);
  Put(written_end_ == LineEnd::kCrLf ? std::string_view(kCrLf, 2) : std::string_view(kCrLf + 1, 1));
}

void TextFile::CloseFile() {
  if (mode_ == Mode::Memory) {
    WriteOutBuffer();
    mode_ = Mode::Closed;
    memory_out_ = nullptr;
    return;
  }
  if (mode_ == Mode::Writing || mode_ == Mode::Replacing) {
    WriteOutBuffer();
    if (const platform::HostError error = host_->Flush(handle_)) {
      FailClosed(TextForHostError(error, FileCall::Transfer), FailureStep::CloseFile, error);
    }
    // After the last write and its flush, and before the rewrite counts as
    // done: nobody else has written since.
    if (writes_guarded_) CheckWrittenFileIs(own_change_, FailureStep::CloseFile);
    if (mode_ == Mode::Replacing) {
      FinishReplacement();
      return;
    }
  }
  if (mode_ == Mode::Comparing && comparing_in_memory_) {
    WriteOutBuffer();
    if (compared_offset_ != compared_size_) differs_ = true;  // the file goes on past the text
    comparing_in_memory_ = false;
    read_whole_ = false;  // the buffer now holds the layout
    mode_ = Mode::Closed;
    return;
  }
  if (mode_ == Mode::Comparing) {
    WriteOutBuffer();
    char extra = 0;
    std::size_t got = 0;
    if (!differs_) {
      if (const platform::HostError error = host_->Read(handle_, &extra, 1, got)) {
        FailClosed(TextForHostError(error, FileCall::Transfer), FailureStep::ReadBlock, error);
      }
      if (got != 0) differs_ = true;  // the file goes on past the text
    }
  }
  if (bytes_) {
    bytes_.reset();
    mode_ = Mode::Closed;
    return;
  }
  CloseHandleOrStop();
}

void TextFile::CloseHandleOrStop() {
  const platform::HostError error = host_->Close(handle_);
  mode_ = Mode::Closed;
  if (error) {
    StopTransfer(error, FailureStep::CloseFile);
  }
}

void TextFile::CloseUnwritten() {
  cut_pending_ = false;
  if (comparing_in_memory_) {
    Abandon();
    return;
  }
  count_ = 0;
  if (bytes_) {
    Abandon();
    return;
  }
  CloseHandleOrStop();
}

void TextFile::Abandon() {
  if (!IsOpen()) return;
  if (mode_ == Mode::Memory) {
    mode_ = Mode::Closed;
    memory_out_ = nullptr;
    return;
  }
  if (comparing_in_memory_) {
    comparing_in_memory_ = false;
    read_whole_ = false;
    mode_ = Mode::Closed;
    return;
  }
  if (!bytes_) host_->Close(handle_);
  if (mode_ == Mode::Replacing) replacement_.reset();  // the new file is removed
  bytes_.reset();
  mode_ = Mode::Closed;
}

}  // namespace quorvane::files
