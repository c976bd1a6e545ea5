/*
 * Checks which text a report shows for a refused file call. Each row's errno becomes a HostError
 * through ErrorFromErrno, and TextForHostError then picks the text by the kind of call. The same
 * HostError also decides whether the failure is a disk fault, which has one text whatever the call
 * was.
 */
#include "files/failure_texts.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/posix/posix_errors.h"

namespace quorvane::files {
namespace {

// The whole road of a refusal on POSIX: its errno, what it means, and the text
// a report shows for it in each kind of file call.
TEST(FilesFailureTexts, EachErrnoGivesTheTextOfItsMeaningInEveryFileCall) {
  constexpr std::string_view kNotFound = "File not found";
  constexpr std::string_view kPath = "Path not found";
  constexpr std::string_view kAccess = "Path/File access error";
  constexpr std::string_view kDenied = "Permission denied";
  constexpr std::string_view kTooMany = "Too many files";
  constexpr std::string_view kFull = "Disk full";
  constexpr std::string_view kIo = "Device I/O error";
  constexpr std::string_view kGone = "Device unavailable";
  constexpr std::string_view kMemory = "Out of memory";
  // An errno without a row of its own meaning: it gets the same texts as EMFILE and ENFILE, yet
  // its number must still be kept in the error.
  constexpr int kUnknownErrno = 4242;

  // One errno can read three ways: EMFILE gives "File not found" for reading, "Too many files" for
  // writing and "Path/File access error" in a transfer. The text does not tell whether it is a
  // disk fault: EROFS and ETXTBSY both show "Permission denied", but only EROFS is one.
  const struct {
    int error_number;
    std::string_view reading, writing, transfer;
    bool disk_fault;  // stops the search and the backup too
  } cases[] = {
      {EROFS, kDenied, kDenied, kDenied, true},
      {EMFILE, kNotFound, kTooMany, kAccess, false},
      {ENFILE, kNotFound, kTooMany, kAccess, false},
      {EFBIG, kFull, kFull, kFull, false},
      {ENOSPC, kFull, kFull, kFull, false},
      {EDQUOT, kFull, kFull, kFull, false},
      {EIO, kIo, kIo, kIo, true},
      {ENXIO, kGone, kGone, kGone, true},
      {ENODEV, kGone, kGone, kGone, true},
      {EACCES, kAccess, kAccess, kAccess, false},
      {EPERM, kAccess, kAccess, kAccess, false},
      {ELOOP, kAccess, kAccess, kAccess, false},
      {EISDIR, kAccess, kAccess, kAccess, false},
      // Opening for writing creates a missing file, so there a missing entry
      // is a missing directory.
      {ENOENT, kNotFound, kPath, kAccess, false},
      {ENOTDIR, kPath, kPath, kAccess, false},
      {ETXTBSY, kDenied, kDenied, kDenied, false},
      {EAGAIN, kDenied, kDenied, kDenied, false},
      {ENOMEM, kMemory, kMemory, kMemory, false},
      {kUnknownErrno, kNotFound, kTooMany, kAccess, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.error_number) + " " + std::strerror(c.error_number));
    const platform::HostError error = platform::posix::ErrorFromErrno(c.error_number);
    EXPECT_TRUE(error) << "a refusal";
    EXPECT_EQ(error.code, c.error_number) << "the number stays for the report's location";
    EXPECT_EQ(TextForHostError(error, FileCall::OpenForReading), c.reading);
    EXPECT_EQ(TextForHostError(error, FileCall::OpenForWriting), c.writing);
    EXPECT_EQ(TextForHostError(error, FileCall::Transfer), c.transfer);
    EXPECT_EQ(platform::IsDiskFault(error), c.disk_fault);
    // TextForDiskFault is given no file call, so it can match only where the three text columns
    // agree, as they do in each row marked as a disk fault.
    if (c.disk_fault) {
      EXPECT_EQ(TextForDiskFault(error), c.transfer) << "the text of the stop in every service";
    }
  }
  EXPECT_FALSE(platform::posix::ErrorFromErrno(0)) << "0 is no refusal";
}

}  // namespace
}  // namespace quorvane::files
