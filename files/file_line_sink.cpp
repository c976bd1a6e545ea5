#include "files/file_line_sink.h"

#include "files/failure_texts.h"

namespace quorvane::files {
namespace {

// A write, close or flush the host refused, reported as such at `step`.
[[noreturn]] void StopTransfer(const platform::HostError& error, FailureStep step) {
  throw RunError(TextForHostError(error, FileCall::Transfer), {step, DetailOf(error.code)}, error);
}

RunError Changed(FailureStep seen_at) {
  return RunError(failure_text::kFileChanged, {FailureStep::FileChanged, static_cast<std::uint16_t>(seen_at)});
}

}  // namespace

void FileLineSink::OpenForWriting(const std::string& name, const platform::FileIdentity* must_be) {
  constexpr FailureStep kStep = FailureStep::OpenForWriting;
  Abandon();
  cut_done_ = false;
  if (IsBadFileName(name)) throw RunError(failure_text::kBadFileName, {kStep, 0});
  BeginLines(kStep);
  if (const platform::HostError error = host_.OpenForWriting(name, handle_)) {
    // Gone, or something else in its place: not the file that was backed up.
    if (must_be != nullptr && (error.kind == platform::HostErrorKind::NotFound ||
                               error.kind == platform::HostErrorKind::NotRegularFile)) {
      throw Changed(kStep);
    }
    throw RunError(TextForHostError(error, FileCall::OpenForWriting), {kStep, DetailOf(error.code)}, error);
  }
  open_ = true;
  cut_pending_ = true;
  writes_guarded_ = must_be != nullptr;
  if (writes_guarded_) read_as_ = *must_be;
  bytes_written_ = 0;
  links_at_open_ = 1;
  if (must_be == nullptr) return;
  try {
    platform::FileIdentity identity;
    if (const platform::HostError error = host_.GetIdentity(handle_, identity)) {
      FailClosed(TextForHostError(error, FileCall::Transfer), kStep, error);
    }
    if (identity != *must_be) throw Changed(kStep);
    // Counted again here: a name made since the backup must not see the rewrite.
    platform::FileStamp stamp;
    if (const platform::HostError error = host_.GetStamp(handle_, stamp)) {
      FailClosed(TextForHostError(error, FileCall::Transfer), kStep, error);
    }
    links_at_open_ = stamp.links;
  } catch (...) {
    // Even out of memory: a file left open for writing could be cut by a close.
    Abandon();
    throw;
  }
}

void FileLineSink::OpenForReplacing(const std::string& name, const platform::FileIdentity& must_be,
                                    const platform::FileStamp& stamp) {
  Abandon();
  cut_done_ = false;
  if (IsBadFileName(name)) throw RunError(failure_text::kBadFileName, {FailureStep::OpenForWriting, 0});
  BeginLines(FailureStep::OpenForWriting);
  replacement_.emplace(host_);
  try {
    handle_ = replacement_->Create(name, must_be, stamp);
  } catch (...) {
    replacement_.reset();
    throw;
  }
  open_ = true;
  cut_pending_ = false;
  writes_guarded_ = true;
  bytes_written_ = 0;
  NoteOwnChange(FailureStep::OpenForWriting);
}

void FileLineSink::FailClosed(std::string_view text, FailureStep step, const platform::HostError& cause) {
  Abandon();
  throw RunError(text, {step, DetailOf(static_cast<std::uint64_t>(cause.code))}, cause);
}

void FileLineSink::WriteOutBuffer() {
  if (cut_pending_) {
    if (writes_guarded_) CheckWrittenFileIs(read_as_, FailureStep::WriteBlock);
    if (const platform::HostError error = host_.CutToEmpty(handle_)) {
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
  if (const platform::HostError error = host_.Write(handle_, buffer_.get(), count_, written)) {
    FailClosed(TextForHostError(error, FileCall::Transfer), FailureStep::WriteBlock, error);
  }
  if (written != count_) {
    FailClosed(failure_text::kDiskFull, FailureStep::WriteBlock, {platform::HostErrorKind::NoSpace, 0});
  }
  bytes_written_ += written;
  if (writes_guarded_) NoteOwnChange(FailureStep::WriteBlock);
  count_ = 0;
}

void FileLineSink::CheckWrittenFileIs(const platform::FileIdentity& expected, FailureStep seen_at) {
  platform::FileIdentity now;
  if (const platform::HostError error = host_.GetIdentity(handle_, now)) {
    FailClosed(TextForHostError(error, FileCall::Transfer), seen_at, error);
  }
  if (now == expected) return;
  Abandon();
  throw Changed(seen_at);
}

// A size other than the bytes written means another program wrote too,
// while the run's own write was made.
void FileLineSink::NoteOwnChange(FailureStep step) {
  if (const platform::HostError error = host_.GetIdentity(handle_, own_change_)) {
    FailClosed(TextForHostError(error, FileCall::Transfer), step, error);
  }
  if (own_change_.size == bytes_written_) return;
  Abandon();
  throw Changed(step);
}

void FileLineSink::CloseFile() {
  if (!open_) return;
  WriteOutBuffer();
  if (const platform::HostError error = host_.Flush(handle_)) {
    FailClosed(TextForHostError(error, FileCall::Transfer), FailureStep::CloseFile, error);
  }
  // After the last write and its flush, and before the rewrite counts as
  // done: nobody else has written since.
  if (writes_guarded_) CheckWrittenFileIs(own_change_, FailureStep::CloseFile);
  if (replacement_) {
    FinishReplacement();
    return;
  }
  open_ = false;
  if (const platform::HostError error = host_.Close(handle_)) StopTransfer(error, FailureStep::CloseFile);
}

void FileLineSink::FinishReplacement() {
  if (const platform::HostError error = host_.GetIdentity(handle_, replacement_identity_)) {
    FailClosed(TextForHostError(error, FileCall::Transfer), FailureStep::CloseFile, error);
  }
  const platform::HostError closed = host_.Close(handle_);
  open_ = false;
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

void FileLineSink::CloseUnwritten() {
  if (!open_) return;
  cut_pending_ = false;
  count_ = 0;
  open_ = false;
  replacement_.reset();
  if (const platform::HostError error = host_.Close(handle_)) StopTransfer(error, FailureStep::CloseFile);
}

void FileLineSink::Abandon() {
  if (!open_) return;
  host_.Close(handle_);
  open_ = false;
  replacement_.reset();  // a new file is removed
}

}  // namespace quorvane::files
