#include "files/file_line_sink.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "files/run_error.h"
#include "support/faulty_file_system.h"
#include "support/expect_run_error.h"
#include "support/temp_directory.h"

namespace quorvane::files {
namespace {

using quorvane::testing::ReadBytes;
using quorvane::testing::TempDirectory;
using quorvane::testing::WriteBytes;
using quorvane::testing::ExpectRunError;

TEST(FilesLineSink, WritesLfAfterEveryLineWhenAsked) {
  TempDirectory dir;
  testing::FaultyFileSystem host;  // the real host
  WriteBytes(dir / "u.prg", "old");
  FileLineSink file(host);
  file.SetWrittenLineEnd(LineEnd::kLf);
  file.OpenForWriting((dir / "u.prg").string());
  file.WriteLine("A");
  file.WriteLine("");
  file.CloseFile();
  EXPECT_EQ(ReadBytes(dir / "u.prg"), "A\n\n");
}

TEST(FilesLineSink, WritesEveryLineWithCrLfAndNothingElse) {
  struct Case {
    std::vector<std::string> lines;
    std::string bytes;
  };
  using namespace std::string_literals;
  const Case cases[] = {
      {{"A", ""}, "A\r\n\r\n"},
      {{}, ""},
      {{std::string(600, 'y')}, std::string(600, 'y') + "\r\n"},
      {{std::string(510, 'y'), "z"}, std::string(510, 'y') + "\r\nz\r\n"},
      {{"a\0b\x1A\n"s}, "a\0b\x1A\n\r\n"s},
  };
  TempDirectory dir;
  testing::FaultyFileSystem host;  // the real host
  for (const Case& c : cases) {
    for (const std::size_t block : {std::size_t{512}, FileLineSink::kDefaultBlockSize}) {
      SCOPED_TRACE(::testing::PrintToString(c.lines) + " in blocks of " + std::to_string(block));
      WriteBytes(dir / "t.prg", std::string(2000, '#'));  // former content, longer than the new
      FileLineSink file(host, block);
      file.OpenForWriting((dir / "t.prg").string());
      for (const std::string& line : c.lines) file.WriteLine(line);
      file.CloseFile();
      EXPECT_EQ(ReadBytes(dir / "t.prg"), c.bytes);
    }
  }
}

TEST(FilesFileLineSink, KeepsTheFormerTextUntilTheFirstWriteOut) {
  TempDirectory dir;
  testing::FaultyFileSystem host;
  const std::string former = "OLD TEXT\r\n";
  WriteBytes(dir / "t.prg", former);

  FileLineSink file(host);
  file.OpenForWriting((dir / "t.prg").string());
  file.WriteLine(std::string(100, 'n'));
  EXPECT_EQ(ReadBytes(dir / "t.prg"), former) << "nothing is cut before a block goes out";

  host.cut_fault = {1, testing::IoFault()};
  ExpectRunError([&] { file.CloseFile(); }, "Device I/O error", FailureStep::WriteBlock);
  EXPECT_FALSE(file.IsOpen());
  EXPECT_EQ(ReadBytes(dir / "t.prg"), former) << "a failed cut leaves the file as it was";
}

TEST(FilesFileLineSink, AFullDiskStopsTheRunWithTheFileClosed) {
  const struct {
    testing::FaultyFileSystem::Fault fault;
  } cases[] = {
      {{2, testing::DiskFull(), false}},
      {{2, {}, true}},  // a short write: the disk filled up part way
  };
  TempDirectory dir;
  for (const auto& c : cases) {
    testing::FaultyFileSystem host;
    host.write_fault = c.fault;
    WriteBytes(dir / "t.prg", "OLD\r\n");
    FileLineSink file(host, 512);
    file.OpenForWriting((dir / "t.prg").string());
    ExpectRunError(
        [&] {
          for (int i = 0; i < 100; ++i) file.WriteLine(std::string(20, 'n'));
        },
        "Disk full", FailureStep::WriteBlock);
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(host.open_handles, 0u);
    EXPECT_EQ(ReadBytes(dir / "t.prg").size() % 512, c.fault.short_write ? 256u : 0u)
        << "the file holds exactly the blocks written out before the failure";
  }
}

}  // namespace
}  // namespace quorvane::files
