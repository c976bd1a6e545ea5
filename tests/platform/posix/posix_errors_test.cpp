#include "platform/posix/posix_errors.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace quorvane::platform {
namespace {

// The words a stop's explanation takes from POSIX for a refusal; a refusal
// without a number is told by its meaning.
TEST(PlatformPosixErrors, HostErrorMessageIsTheSystemsText) {
  const struct {
    HostError error;
    std::string words;
  } cases[] = {
      {posix::ErrorFromErrno(ENOSPC), "No space left on device"},
      {posix::ErrorFromErrno(ENOENT), "No such file or directory"},
      {HostError{HostErrorKind::NoSpace, 0}, "No space left on device"},  // a short write
      {HostError{HostErrorKind::NotRegularFile, 0}, "Not a regular file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words);
    EXPECT_EQ(HostErrorMessage(c.error), c.words);
  }
  EXPECT_EQ(AccessRefusal().code, EACCES);
  EXPECT_EQ(AccessRefusal().kind, HostErrorKind::AccessDenied);
}

}  // namespace
}  // namespace quorvane::platform
