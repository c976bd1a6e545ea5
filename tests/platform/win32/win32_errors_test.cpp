/*
 * Follows Windows error codes from ErrorFromWindows, which turns a code into a HostError, through
 * TextForHostError, which picks the report's text by the kind of file call. A second test checks
 * the system's own message for an error. The same code can give different texts for opening to
 * read, opening to write and transferring data, so the table lists the three side by side.
 */
#include "platform/win32/win32_errors.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "files/failure_texts.h"

namespace quorvane::files {
namespace {

// The whole road of a refusal on Windows: its error code, what it means, and
// the text a report shows for it in each kind of file call.
TEST(PlatformWin32Errors, EachErrorCodeGivesTheTextOfItsMeaningInEveryFileCall) {
  constexpr std::string_view kNotFound = "File not found";
  constexpr std::string_view kPath = "Path not found";
  constexpr std::string_view kAccess = "Path/File access error";
  constexpr std::string_view kDenied = "Permission denied";
  constexpr std::string_view kTooMany = "Too many files";
  constexpr std::string_view kFull = "Disk full";
  constexpr std::string_view kIo = "Device I/O error";
  constexpr std::string_view kGone = "Device unavailable";
  constexpr std::string_view kMemory = "Out of memory";
  // Stands for a code without a meaning of its own. In the table it gets the same three texts as
  // too many open files.
  constexpr DWORD kUnknownCode = 4242;

  // The text depends on the call as well as on the code: a file that is not found reads "Path not
  // found" when opened for writing. The disk_fault flag is separate from the text: a
  // write-protected disk shares "Permission denied" with a sharing violation but is a disk fault,
  // while a full disk is not.
  const struct {
    DWORD code;
    std::string_view reading, writing, transfer;
    bool disk_fault;
  } cases[] = {
      {ERROR_FILE_NOT_FOUND, kNotFound, kPath, kAccess, false},
      {ERROR_PATH_NOT_FOUND, kPath, kPath, kAccess, false},
      {ERROR_ACCESS_DENIED, kAccess, kAccess, kAccess, false},
      {ERROR_SHARING_VIOLATION, kDenied, kDenied, kDenied, false},
      {ERROR_LOCK_VIOLATION, kDenied, kDenied, kDenied, false},
      {ERROR_WRITE_PROTECT, kDenied, kDenied, kDenied, true},
      {ERROR_TOO_MANY_OPEN_FILES, kNotFound, kTooMany, kAccess, false},
      {ERROR_DISK_FULL, kFull, kFull, kFull, false},
      {ERROR_HANDLE_DISK_FULL, kFull, kFull, kFull, false},
      {ERROR_NOT_ENOUGH_MEMORY, kMemory, kMemory, kMemory, false},
      {ERROR_CRC, kIo, kIo, kIo, true},
      {ERROR_WRITE_FAULT, kIo, kIo, kIo, true},
      {ERROR_READ_FAULT, kIo, kIo, kIo, true},
      {ERROR_NOT_READY, kGone, kGone, kGone, true},
      {ERROR_DEV_NOT_EXIST, kGone, kGone, kGone, true},
      {kUnknownCode, kNotFound, kTooMany, kAccess, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.code));
    const platform::HostError error = platform::win32::ErrorFromWindows(c.code);
    EXPECT_TRUE(error) << "a refusal";
    // The original number must survive the mapping, even for codes that share a kind or have none
    // of their own.
    EXPECT_EQ(error.code, static_cast<int>(c.code)) << "the code stays for the report's location";
    EXPECT_EQ(TextForHostError(error, FileCall::OpenForReading), c.reading);
    EXPECT_EQ(TextForHostError(error, FileCall::OpenForWriting), c.writing);
    EXPECT_EQ(TextForHostError(error, FileCall::Transfer), c.transfer);
    EXPECT_EQ(platform::IsDiskFault(error), c.disk_fault);
  }
  EXPECT_FALSE(platform::win32::ErrorFromWindows(ERROR_SUCCESS)) << "0 is no refusal";
  EXPECT_EQ(platform::win32::ErrorFromWindows(ERROR_FILE_EXISTS).kind,
            platform::HostErrorKind::AlreadyExists);
}

// The system's own words, without the full stop and line end it puts after them.
TEST(PlatformWin32Errors, HostErrorMessageIsTheSystemsTextAsOneClause) {
  // The last case has a kind but code 0, so there is no system error number to look its message up
  // by. It must still give a text, the same as for a full disk, as checked after the loop.
  const struct {
    platform::HostError error;
  } cases[] = {
      {platform::win32::ErrorFromWindows(ERROR_DISK_FULL)},
      {platform::win32::ErrorFromWindows(ERROR_ACCESS_DENIED)},
      {platform::HostError{platform::HostErrorKind::NoSpace, 0}},  // a short write
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error.code);
    const std::string text = platform::HostErrorMessage(c.error);
    // Stops the test here, because back() on an empty string is undefined.
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << text;
    EXPECT_NE(text.back(), '.') << text;
  }
  EXPECT_EQ(platform::HostErrorMessage({platform::HostErrorKind::NoSpace, 0}),
            platform::HostErrorMessage(platform::win32::ErrorFromWindows(ERROR_DISK_FULL)));
  EXPECT_EQ(platform::AccessRefusal().code, static_cast<int>(ERROR_ACCESS_DENIED));
}

}  // namespace
}  // namespace quorvane::files
