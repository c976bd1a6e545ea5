/*
 * Drives a CompareLineSink over an in-memory file system and checks its verdict, its errors and
 * that it leaves no handle open. A test first takes the file's identity, then opens the sink with
 * it, writes lines, and in the full run closes the sink before asking whether the text differs.
 * The two failure tests change the file or plant a read fault between those steps, and expect the
 * run error to leave the sink closed without a call to CloseFile.
 */
#include "files/compare_line_sink.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "files/failure_texts.h"
#include "support/expect_run_error.h"
#include "support/memory_file_system.h"

namespace quorvane::files {
namespace {

using quorvane::testing::FsCall;
using quorvane::testing::MemoryFileSystem;

// Closes its own handle, so the later checks for zero open handles count only what the sink
// opened. Its calls are logged like any others.
platform::FileIdentity IdentityOf(MemoryFileSystem& files, const std::string& name) {
  platform::FileHandle handle;
  platform::FileIdentity identity;
  EXPECT_FALSE(files.OpenForReading(name, handle));
  EXPECT_FALSE(files.GetIdentity(handle, identity));
  EXPECT_FALSE(files.Close(handle));
  return identity;
}

// What a rewrite would write against what the file holds, read from the
// file in blocks or held in memory already: equal only byte for byte and
// to the end, across block edges, and never by writing the file.
TEST(FilesCompareLineSink, DiffersExactlyWhenARewriteWouldChangeTheFile) {
  const struct {
    const char* what;
    std::string file;
    std::vector<std::string> lines;
    bool differs;
  } cases[] = {
      {"the same lines", "a\r\nbb\r\n", {"a", "bb"}, false},
      {"nothing and an empty file", "", {}, false},
      {"a byte differs", "a\r\nbc\r\n", {"a", "bb"}, true},
      {"the file goes on past the text", "a\r\nbb\r\nc", {"a", "bb"}, true},
      {"the file ends before the text", "a\r\nb", {"a", "bb"}, true},
      {"a line end differs", "a\nbb\n", {"a", "bb"}, true},
      {"the same across many blocks", std::string(40, 'x') + "\r\n" + std::string(3, 'y') + "\r\n",
       {std::string(40, 'x'), "yyy"}, false},
      {"the last byte of many blocks differs", std::string(40, 'x') + "\r\nyyz\r\n",
       {std::string(40, 'x'), "yyy"}, true},
      {"one byte past many blocks", std::string(40, 'x') + "\r\nyyy\r\n!", {std::string(40, 'x'), "yyy"}, true},
  };
  for (const auto& c : cases) {
    for (const bool held : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (held ? ", held in memory" : ", read from the file"));
      MemoryFileSystem files;
      files.AddFile("A.PRG", c.file);
      const platform::FileIdentity identity = IdentityOf(files, "A.PRG");
      // Taken after IdentityOf, whose open, query and close would otherwise be counted against the
      // sink.
      const std::size_t calls_before = files.calls();
      // Blocks of 16 bytes cut the 47-byte cases into 16, 16 and 15; the extra "!" makes 48, so
      // the surplus byte is the last of a full third block.
      CompareLineSink sink(files, 16);
      sink.OpenForComparing("A.PRG", identity, held ? std::optional<std::string_view>(c.file) : std::nullopt);
      for (const std::string& line : c.lines) sink.WriteLine(line);
      sink.CloseFile();
      // The text is complete only once CloseFile is called, so a file that goes on past it, like
      // "a\r\nbb\r\nc", can be told only from then on.
      EXPECT_EQ(sink.Differs(), c.differs);
      EXPECT_FALSE(sink.IsOpen());
      EXPECT_EQ(files.Contents("A.PRG"), c.file);
      EXPECT_EQ(files.open_handles(), 0u);
      // The count of earlier calls serves as the index of the sink's first entry in the log.
      for (std::size_t k = calls_before; k < files.call_log().size(); ++k) {
        EXPECT_NE(files.call_log()[k], FsCall::OpenForWriting);
        EXPECT_NE(files.call_log()[k], FsCall::Write);
      }
      if (held) {
        EXPECT_EQ(files.calls(), calls_before) << "bytes held are compared without the file";
      }
    }
  }
}

TEST(FilesCompareLineSink, AFileThatIsNotTheOneReadIsNotCompared) {
  MemoryFileSystem files;
  files.AddFile("A.PRG", "a\r\n");
  const platform::FileIdentity identity = IdentityOf(files, "A.PRG");
  // The file grows from 3 to 6 bytes under the same name, so the identity taken above no longer
  // fits it.
  files.AppendInPlace("A.PRG", "b\r\n");
  CompareLineSink sink(files, 16);
  testing::ExpectRunError([&] { sink.OpenForComparing("A.PRG", identity); }, failure_text::kFileChanged,
                          FailureStep::FileChanged);
  EXPECT_FALSE(sink.IsOpen());
  EXPECT_EQ(files.open_handles(), 0u);
}

// A read that fails part way through stops the run with the file closed.
TEST(FilesCompareLineSink, AFailedReadStopsTheRunWithTheFileClosed) {
  MemoryFileSystem files;
  files.AddFile("A.PRG", std::string(40, 'x') + "\r\n");
  const platform::FileIdentity identity = IdentityOf(files, "A.PRG");
  CompareLineSink sink(files, 16);
  sink.OpenForComparing("A.PRG", identity);
  // Placed relative to the calls already made, since IdentityOf and the open have used some up.
  // The 40-byte line spans three blocks, so the fault falls while it is still being compared.
  files.faults.push_back({files.calls() + 2, {platform::HostErrorKind::IoFault, 5}});
  testing::ExpectRunError([&] { sink.WriteLine(std::string(40, 'x')); }, failure_text::kDeviceIoError,
                          FailureStep::ReadBlock);
  EXPECT_FALSE(sink.IsOpen());
  EXPECT_EQ(files.open_handles(), 0u);
}

}  // namespace
}  // namespace quorvane::files
