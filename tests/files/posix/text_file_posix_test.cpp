// The text-file layer on a POSIX file system: permission bits and symbolic links.
#include "files/line_reader.h"
#include "files/file_line_sink.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "files/run_error.h"
#include "platform/posix/posix_file_system.h"
#include "support/expect_run_error.h"
#include "support/temp_directory.h"

namespace quorvane::files {
namespace {

using quorvane::testing::ReadBytes;
using quorvane::testing::TempDirectory;
using quorvane::testing::WriteBytes;

using quorvane::testing::ExpectRunError;

TEST(FilesTextFile, RefusesToOpenWhatItCannotUse) {
  TempDirectory dir;
  platform::posix::PosixFileSystem host;
  WriteBytes(dir / "ro.prg", "A\r\n");
  std::filesystem::permissions(dir / "ro.prg", std::filesystem::perms::owner_read);
  std::filesystem::create_directory(dir / "sub.prg");
  std::filesystem::create_symlink(dir / "ro.prg", dir / "link.prg");
  WriteBytes(dir / "rw.prg", "B\r\n");

  const struct {
    std::string name;
    bool for_writing;
    std::string_view text;
  } cases[] = {
      {"missing.prg", false, "File not found"},
      {"nodir/x.prg", false, "Path not found"},
      {"nodir/x.prg", true, "Path not found"},
      {"ro.prg", true, "Path/File access error"},  // refused even for root
      {"sub.prg", true, "Path/File access error"},
      {"link.prg", false, "Path/File access error"},  // a link is never followed
      {"link.prg", true, "Path/File access error"},
      // A NUL would cut the name short at the host: "rw.prg" must not be opened for it.
      {std::string("rw.prg\0.bak", 11), false, "Bad file name"},
      {std::string("rw.prg\0.bak", 11), true, "Bad file name"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name + (c.for_writing ? " for writing" : " for reading"));
    FileLineSink writer(host);
    LineReader reader(host);
    const std::string name = (dir / c.name).string();
    ExpectRunError([&] { c.for_writing ? writer.OpenForWriting(name) : reader.OpenForReading(name); },
                   c.text, c.for_writing ? FailureStep::OpenForWriting : FailureStep::OpenForReading);
    EXPECT_FALSE(writer.IsOpen());
    EXPECT_FALSE(reader.IsOpen());
  }
  EXPECT_EQ(ReadBytes(dir / "ro.prg"), "A\r\n");
  EXPECT_EQ(ReadBytes(dir / "rw.prg"), "B\r\n");
}

}  // namespace
}  // namespace quorvane::files
