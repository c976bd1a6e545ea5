#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/host_file_system.h"
#include "platform/termination_signals.h"

namespace quorvane::files {

// Results of CopyFileKeepingDate besides the operating system's error codes
// for a source that cannot be opened.
namespace copy_result {
inline constexpr std::int16_t kCopied = 0;
inline constexpr std::int16_t kFileNotFound = 2;
inline constexpr std::int16_t kPathNotFound = 3;
inline constexpr std::int16_t kNoHandleFree = 4;
inline constexpr std::int16_t kAccessDenied = 5;
inline constexpr std::int16_t kNotEnoughMemory = 8;
inline constexpr std::int16_t kSharingViolation = 32;
inline constexpr std::int16_t kCopyFailed = -1;
// The source is no longer the ordinary file it was (a directory, a FIFO or a
// device in its place), or another program changed it while it was copied.
inline constexpr std::int16_t kSourceChanged = -2;
// An interrupt arrived while the copy was made: it was thrown away.
inline constexpr std::int16_t kInterrupted = -3;
}  // namespace copy_result

// The backup copy's step: large, so the calls stay few.
inline constexpr std::size_t kBackupCopyStep = 256 * 1024;

// The largest program a run's backup copy holds in memory whole, so that the
// reading and the comparison take its bytes from there instead of reading the
// file twice more. A held program needs its size in memory again beside its
// lines: far more than any program written by hand, small enough that a run
// under a memory limit that held a program's lines still holds this one's.
inline constexpr std::size_t kHeldCopyLimit = 16 * 1024 * 1024;

// The smallest held program whose copy a run finishes on a thread of its
// own: below it, starting the thread costs more than the write it takes
// off the run's way.
inline constexpr std::size_t kFinishAsideFrom = 1024 * 1024;
inline constexpr std::size_t kNeverAside = static_cast<std::size_t>(-1);

// A backup made in two steps (with the program's owner and group as far as
// the host lets, and its access control list): the copy under a temporary name beside the
// destination, flushed to the disk and closed (Make), then, once the caller
// knows it wants it, renamed over the destination (PutInPlace). A copy not
// put in place is removed, whatever way the object goes.
class BackupCopy {
 public:
  // With `signals`, a held-back interrupt stops the copy between steps. A
  // source of up to `hold_limit` bytes is read into a buffer of its own size
  // and kept there (HeldBytes): one read and one write where its size comes
  // whole, as for a file smaller than a step.
  //
  // A held source of at least `finish_aside_from` bytes has its copy
  // finished on a thread of its own: Make gives kCopied once the source is read, looked at again
  // and closed, and the copy's write, time, flush and close go on while the
  // caller reads the held bytes. Finish waits for them and gives their
  // result; every other call waits for them first. The caller makes no call
  // of the host meanwhile, so the host sees the calls in one order; the
  // thread is started where the caller holds termination signals back, and
  // never takes one.
  explicit BackupCopy(platform::HostFileSystem& host, platform::TerminationSignals* signals = nullptr,
                      std::size_t hold_limit = 0, std::size_t finish_aside_from = kNeverAside);
  ~BackupCopy();
  BackupCopy(const BackupCopy&) = delete;
  BackupCopy& operator=(const BackupCopy&) = delete;

  // Results as CopyFileKeepingDate gives them, and kInterrupted. Every byte
  // up to the end of the file is copied (a short read is no end), and the
  // count must match the size the source had when it was opened.
  std::int16_t Make(const std::string& source, const std::string& destination,
                    platform::HostError* extended_error = nullptr);
  // Waits for a copy finished aside: kCopied, or -1 with the host's refusal
  // in `extended_error` (the copy then removed); a fault of the disk, or
  // whatever else the host threw, is thrown from here. kCopied where nothing
  // is finished aside.
  std::int16_t Finish(platform::HostError* extended_error = nullptr);
  // Renames the copy over the destination, which is refused again first
  // when it is not a writable regular file. 0 or -1, as Make.
  std::int16_t PutInPlace(platform::HostError* extended_error = nullptr);
  // Removes the copy; the destination stays as it was. Gives the host's
  // refusal, if any.
  platform::HostError Discard();

  // Whether the destination existed when the copy was made; `identity`,
  // when given, is set to its identity now if it is a regular file. A
  // host's refusal stops the run.
  bool DestinationExists(platform::FileIdentity* identity);

  // After Make gave kCopied: every byte of the source as it was copied, when
  // it was held (see the constructor), with kCopySlack readable bytes after
  // them; valid until the next Make or the end of the object, whether the
  // copy is put in place or thrown away.
  std::optional<std::string_view> HeldBytes() const { return held_; }

  // Of the source as it was copied, and of the copy (its file, not its content).
  const platform::FileIdentity& source_identity() const { return source_identity_; }
  const platform::FileStamp& source_stamp() const { return source_stamp_; }
  const platform::FileIdentity& copy_identity() const { return copy_identity_; }

 private:
  platform::HostFileSystem& host_;
  platform::TerminationSignals* signals_;
  struct Finishing;
  // Waits for the finish aside, if any; throws what it threw, once.
  void Settle();
  // On the finishing thread: writes the held bytes to `copy`, sets its time,
  // flushes and closes it; on a failure it closes and removes it.
  std::int16_t FinishCopy(platform::FileHandle copy, platform::HostError& refusal);

  std::size_t hold_limit_;
  std::size_t finish_aside_from_;
  std::unique_ptr<Finishing> finishing_;
  std::int16_t finished_ = 0;  // the last finish's result, until the next Make
  platform::HostError finish_refusal_;
  std::unique_ptr<char[]> held_buffer_;
  std::optional<std::string_view> held_;  // into held_buffer_
  std::string destination_;
  std::string temporary_;  // the copy, until it is put in place or removed
  bool destination_existed_ = false;
  platform::FileIdentity source_identity_;
  platform::FileStamp source_stamp_;
  platform::FileIdentity copy_identity_;
};

// Copies `source` to `destination` byte for byte in steps of kBackupCopyStep and
// gives the copy the source's time of last change; both names are taken up to
// their first NUL. The copy is a new file: written under a temporary name
// beside the destination, flushed to the disk, then renamed over the
// destination, so an existing destination's other hard links keep their own
// text, and a failed copy leaves the destination as it was and no temporary
// file. The rename is on the disk once the directory is flushed
// (FlushDirectory), which the caller does before it relies on the copy.
//
// Gives 0 on success, the error code when the source cannot be opened (no
// file is made then), kSourceChanged, or -1 when the copy cannot be made or
// fails part-way. The copy gets the source's permission bits plus the owner
// write bit. An existing destination that is not a regular file (a link, a
// directory, a FIFO, a device) or is read-only is refused without being
// opened. `extended_error`, when given, receives the host's refusal behind a
// non-zero result; `source_identity` the source's identity as it was copied.
//
// Faults of the disk itself are not results: they stop the run (RunError).
std::int16_t CopyFileKeepingDate(platform::HostFileSystem& host, std::string_view source,
                                 std::string_view destination,
                                 platform::HostError* extended_error = nullptr,
                                 platform::FileIdentity* source_identity = nullptr);

// The report text for a backup that could not be made: `result` and
// `extended_error` as CopyFileKeepingDate gave them.
std::string_view BackupFailureText(std::int16_t result, const platform::HostError& extended_error);

}  // namespace quorvane::files
