/*
 * Gathers text in one block buffer and hands it on a block at a time to a file, to a new file that
 * will take its name, to a string, or to a comparison with bytes that exist already. An open
 * method sets `mode_`, the write methods fill the buffer through Put and PutBlanks, and
 * WriteOutBuffer chooses by `mode_` where the block goes. CloseFile passes on the last, partly
 * filled block and settles the outcome, while Abandon drops it. The open methods do not close what
 * is still open, so one of the closing methods must come between two files.
 */
#include "files/text_file.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#include "files/failure_texts.h"

namespace quorvane::files {
namespace {

constexpr char kCR = 0x0D;
constexpr char kLF = 0x0A;

// A read, write, close or flush the host refused, reported as such at `step`.
[[noreturn]] void StopTransfer(const platform::HostError& error, FailureStep step) {
  throw RunError(TextForHostError(error, FileCall::Transfer), {step, DetailOf(error.code)}, error);
}

}  // namespace

TextFile::~TextFile() { Abandon(); }

// The buffer is kept from one file to the next. The slack after the block is needed because
// WriteStoredLine copies fixed blocks of kCopySlack bytes, which may run past the last byte that
// counts.
void TextFile::AllocateBuffer(FailureStep step) {
  if (buffer_) return;
  buffer_.reset(new (std::nothrow) char[block_size_ + kCopySlack]);
  if (!buffer_) throw RunError(failure_text::kOutOfMemory, {step, 0});
}

void TextFile::Open(const std::string& name, Mode mode, const platform::FileIdentity* must_be) {
  const FailureStep step = mode == Mode::Comparing ? FailureStep::OpenForReading : FailureStep::OpenForWriting;
  // Reset before anything can throw, so that after a failed open FormerTextCut does not answer for
  // the file before.
  if (mode == Mode::Writing) cut_done_ = false;
  if (IsBadFileName(name)) throw RunError(failure_text::kBadFileName, {step, 0});
  // Taken before the host opens the file, so running out of memory here leaves no handle to close.
  AllocateBuffer(step);
  const bool reads = mode == Mode::Comparing;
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
  // From here on Abandon closes the handle; before this line a failure has none to close.
  mode_ = mode;
  count_ = 0;
  // Opening cuts nothing; the first WriteOutBuffer does, after one more look at the file.
  cut_pending_ = mode == Mode::Writing;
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
    // A failed close is not reported, since the changed file is the reason for the stop. With
    // `mode_` Closed, the Abandon in Open's catch block then does nothing.
    host_->Close(handle_);
    mode_ = Mode::Closed;
    throw RunError(failure_text::kFileChanged,
                   {FailureStep::FileChanged, static_cast<std::uint16_t>(step)});
  }
}

void TextFile::OpenForWriting(const std::string& name, const platform::FileIdentity* must_be) {
  Open(name, Mode::Writing, must_be);
}

void TextFile::OpenForComparing(const std::string& name, const platform::FileIdentity& must_be,
                                std::optional<std::string_view> held) {
  differs_ = false;
  // A file whose bytes are in memory already is compared with them, and not
  // opened again.
  if (held) {
    // Even with the file's bytes in memory, the lines to compare are still gathered in this
    // buffer.
    AllocateBuffer(FailureStep::OpenForReading);
    mode_ = Mode::Comparing;
    comparing_in_memory_ = true;
    held_ = *held;
    compared_offset_ = 0;
    count_ = 0;
    cut_pending_ = false;
    return;
  }
  // One block is enough, since CompareBuffer reads back no more than the buffer holds.
  if (!compared_) {
    compared_.reset(new (std::nothrow) char[block_size_]);
    if (!compared_) throw RunError(failure_text::kOutOfMemory, {FailureStep::OpenForReading, 0});
  }
  // Abandon looks at this flag before it closes a handle, so it must be false before Open can
  // fail.
  comparing_in_memory_ = false;
  Open(name, Mode::Comparing, &must_be);
  mode_ = Mode::Comparing;
}

// Keeps a pointer to `bytes`, which must live until the close. The string grows a block at a time
// and has the whole text only after CloseFile.
void TextFile::OpenMemoryForWriting(std::string& bytes) {
  AllocateBuffer(FailureStep::OpenForWriting);
  mode_ = Mode::Memory;
  memory_out_ = &bytes;
  count_ = 0;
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
  count_ = 0;
  cut_pending_ = false;
  // The new file is empty, so there is no cut and `read_as_` plays no part: the first write is
  // checked against what NoteOwnChange records below. That call compares the file's size with
  // `bytes_written_`, which must be 0 by then.
  writes_guarded_ = true;
  bytes_written_ = 0;
  NoteOwnChange(FailureStep::OpenForWriting);
}

void TextFile::FailClosed(std::string_view text, FailureStep step, const platform::HostError& cause) {
  Abandon();
  throw RunError(text, {step, DetailOf(static_cast<std::uint64_t>(cause.code))}, cause);
}

// With the default block of 262144 bytes, a text of 600000 goes out as 262144, 262144 and 75712
// bytes. For a file opened by OpenForWriting the cut comes just before the first of these; a text
// that fits in one block cuts nothing until CloseFile.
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
    // An empty text still empties the file. Its new state is noted here because no write follows
    // to do so, and CloseFile checks against it.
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
  // A short write without an error is taken as a full disk, and the rest is not tried again.
  if (written != count_) {
    FailClosed(failure_text::kDiskFull, FailureStep::WriteBlock, {platform::HostErrorKind::NoSpace, 0});
  }
  // Added before NoteOwnChange, which expects the file to be exactly this long.
  bytes_written_ += written;
  if (writes_guarded_) NoteOwnChange(FailureStep::WriteBlock);
  count_ = 0;
}

void TextFile::CompareBuffer() {
  if (comparing_in_memory_) {
    if (!differs_) {
      // The length is tested first, so memcmp never runs past the held bytes. With 300000 held and
      // 262144 matched, 37856 are left, and a block of 37857 differs without being compared. The
      // subtraction cannot wrap, since the offset passes the end only when `differs_` is set, and
      // then this is skipped.
      differs_ = count_ > held_.size() - compared_offset_ ||
                 std::memcmp(held_.data() + compared_offset_, buffer_.get(), count_) != 0;
      compared_offset_ += count_;
    }
    count_ = 0;
    return;
  }
  std::size_t held = 0;
  // The host may give fewer bytes than asked, so reading goes on until the block is matched in
  // length or the file ends. After a first difference nothing more is read.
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
  // Taken while the handle is still open, as the identity is asked of the handle.
  if (const platform::HostError error = host_->GetIdentity(handle_, replacement_identity_)) {
    FailClosed(TextForHostError(error, FileCall::Transfer), FailureStep::CloseFile, error);
  }
  const platform::HostError closed = host_->Close(handle_);
  // Set before the failure of the close is raised, so that Abandon does not close the handle a
  // second time.
  mode_ = Mode::Closed;
  try {
    if (closed) StopTransfer(closed, FailureStep::CloseFile);
    replacement_->PutInPlace();
  } catch (...) {
    // PutInPlace can fail after the rename as well as before it, so the replacement itself is
    // asked which text the name now holds, before it is destroyed.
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
  // FailClosed is not used, because the step reported is FileChanged and the detail is the step
  // that noticed: a change seen before a write gives step 0x000C with detail 0x0009.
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
    // A full buffer is written out only when another byte arrives, so a text that ends exactly at
    // the block's end waits for CloseFile.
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
  // An empty text has no first byte to put a blank after.
  if (!blank_after_first || text.empty()) {
    WriteLine(leading_blanks, text, {});
    return;
  }
  // "AB" becomes the head "A " and the tail "B". The head may live on the stack, since Put copies
  // it before WriteLine returns.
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
    // Called even when the buffer is empty, since a cut may still be pending.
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
    if (compared_offset_ != held_.size()) differs_ = true;  // the file goes on past the text
    comparing_in_memory_ = false;
    mode_ = Mode::Closed;
    return;
  }
  if (mode_ == Mode::Comparing) {
    WriteOutBuffer();
    char extra = 0;
    std::size_t got = 0;
    // The text has matched so far; one byte more shows whether the file is longer.
    if (!differs_) {
      if (const platform::HostError error = host_->Read(handle_, &extra, 1, got)) {
        FailClosed(TextForHostError(error, FileCall::Transfer), FailureStep::ReadBlock, error);
      }
      if (got != 0) differs_ = true;  // the file goes on past the text
    }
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
  // Held bytes have no host handle behind them, so there is nothing to close that could fail.
  if (comparing_in_memory_) {
    Abandon();
    return;
  }
  count_ = 0;
  CloseHandleOrStop();
}

// `cut_done_` is left alone, so FormerTextCut still tells after a failure whether the file must be
// put back.
void TextFile::Abandon() {
  if (!IsOpen()) return;
  if (mode_ == Mode::Memory) {
    mode_ = Mode::Closed;
    memory_out_ = nullptr;
    return;
  }
  if (comparing_in_memory_) {
    comparing_in_memory_ = false;
    mode_ = Mode::Closed;
    return;
  }
  // The memory modes have returned above, so a host handle is open here. It is closed before the
  // replacement removes its file, and a refusal is ignored, as this also runs in the destructor
  // and on the way to another error.
  host_->Close(handle_);
  if (mode_ == Mode::Replacing) replacement_.reset();  // the new file is removed
  mode_ = Mode::Closed;
}

}  // namespace quorvane::files
