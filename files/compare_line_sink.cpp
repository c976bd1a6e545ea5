/*
 * Finds out whether the lines given to it would reproduce a file byte for byte, without writing
 * anything. An open call picks what to compare with, a host handle or a view of bytes in memory,
 * and whether held_ is set selects the path from then on. WriteOutBuffer matches the buffered text
 * against the next stretch, and CloseFile adds the check that both end together. A difference
 * stays in differs_ until the next open.
 */
#include "files/compare_line_sink.h"

#include <cstring>
#include <new>

#include "files/failure_texts.h"

namespace quorvane::files {

void CompareLineSink::OpenForComparing(const std::string& name, const platform::FileIdentity& must_be,
                                       std::optional<std::string_view> held) {
  if (held) {
    OpenForComparingBytes(*held);
    return;
  }
  Abandon();
  differs_ = false;
  compared_offset_ = 0;
  BeginLines(FailureStep::OpenForReading);
  if (!compared_) {
    compared_.reset(new (std::nothrow) char[block_size_]);
    if (!compared_) throw RunError(failure_text::kOutOfMemory, {FailureStep::OpenForReading, 0});
  }
  if (IsBadFileName(name)) throw RunError(failure_text::kBadFileName, {FailureStep::OpenForReading, 0});
  auto changed = [] {
    return RunError(failure_text::kFileChanged,
                    {FailureStep::FileChanged, static_cast<std::uint16_t>(FailureStep::OpenForReading)});
  };
  if (const platform::HostError error = host_->OpenForReading(name, handle_)) {
    // Gone, or something else in its place: not the file that was backed up.
    if (error.kind == platform::HostErrorKind::NotFound || error.kind == platform::HostErrorKind::NotRegularFile) {
      throw changed();
    }
    throw RunError(TextForHostError(error, FileCall::OpenForReading),
                   {FailureStep::OpenForReading, DetailOf(error.code)}, error);
  }
  // Set before the identity is asked for, so that Abandon closes the handle when that call is
  // refused or the identity is another file's.
  file_open_ = true;
  open_ = true;
  platform::FileIdentity identity;
  if (const platform::HostError error = host_->GetIdentity(handle_, identity)) {
    FailClosed(error, FailureStep::OpenForReading);
  }
  if (identity != must_be) {
    Abandon();
    throw changed();
  }
}

void CompareLineSink::OpenForComparingBytes(std::string_view bytes) {
  Abandon();
  differs_ = false;
  compared_offset_ = 0;
  BeginLines(FailureStep::OpenForReading);
  held_ = bytes;
  open_ = true;
}

void CompareLineSink::FailClosed(const platform::HostError& cause, FailureStep step) {
  Abandon();
  throw RunError(TextForHostError(cause, FileCall::Transfer), {step, DetailOf(cause.code)}, cause);
}

void CompareLineSink::WriteOutBuffer() {
  if (held_) {
    if (!differs_) {
      // The room left is tested first, so memcmp never reads past the held bytes: with 10 held and
      // 8 matched, a buffer of 4 exceeds the 2 left and differs at once. The offset then passes
      // the size, but differs_ keeps this subtraction from running again.
      differs_ = count_ > held_->size() - compared_offset_ ||
                 std::memcmp(held_->data() + compared_offset_, buffer_.get(), count_) != 0;
      compared_offset_ += count_;
    }
    count_ = 0;
    return;
  }
  std::size_t read = 0;
  // A read may give fewer bytes than asked, so it repeats until the whole buffer has its
  // counterpart. Asking for no more than that keeps the file's position level with the text.
  while (!differs_ && read < count_) {
    std::size_t got = 0;
    if (const platform::HostError error = host_->Read(handle_, compared_.get() + read, count_ - read, got)) {
      FailClosed(error, FailureStep::ReadBlock);
    }
    if (got == 0) differs_ = true;  // the file ends before the text would
    read += got;
  }
  if (!differs_ && std::memcmp(compared_.get(), buffer_.get(), count_) != 0) differs_ = true;
  count_ = 0;
}

void CompareLineSink::CloseFile() {
  if (!open_) return;
  WriteOutBuffer();
  if (held_) {
    if (compared_offset_ != held_->size()) differs_ = true;  // the file goes on past the text
    Abandon();
    return;
  }
  if (!differs_) {
    char extra = 0;
    std::size_t got = 0;
    if (const platform::HostError error = host_->Read(handle_, &extra, 1, got)) {
      FailClosed(error, FailureStep::ReadBlock);
    }
    if (got != 0) differs_ = true;  // the file goes on past the text
  }
  // Cleared before the close, so that a refused close, which throws, does not leave Abandon to
  // close the handle again.
  file_open_ = false;
  open_ = false;
  held_.reset();
  if (const platform::HostError error = host_->Close(handle_)) {
    throw RunError(TextForHostError(error, FileCall::Transfer), {FailureStep::CloseFile, DetailOf(error.code)},
                   error);
  }
}

void CompareLineSink::Abandon() {
  if (file_open_) host_->Close(handle_);
  file_open_ = false;
  open_ = false;
  held_.reset();
}

}  // namespace quorvane::files
