// The text file written while another program is at work on it: a rewrite
// that anyone else wrote into must never be called done.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "files/failure_texts.h"
#include "files/file_line_sink.h"
#include "support/memory_file_system.h"

namespace quorvane::files {
namespace {

using quorvane::testing::FsCall;
using quorvane::testing::MemoryFileSystem;

const std::string kOriginal = "  ? old\r\n";
constexpr std::size_t kBlock = 16;
constexpr int kLines = 10;  // "? x" and CR LF: 50 bytes, four write-outs of a 16-byte block

platform::FileIdentity IdentityOf(MemoryFileSystem& files, const std::string& name) {
  platform::FileHandle handle;
  platform::FileIdentity identity;
  EXPECT_FALSE(files.OpenForReading(name, handle));
  EXPECT_FALSE(files.GetIdentity(handle, identity));
  EXPECT_FALSE(files.Close(handle));
  return identity;
}

platform::FileStamp StampOf(MemoryFileSystem& files, const std::string& name) {
  platform::FileHandle handle;
  platform::FileStamp stamp;
  EXPECT_FALSE(files.OpenForReading(name, handle));
  EXPECT_FALSE(files.GetStamp(handle, stamp));
  EXPECT_FALSE(files.Close(handle));
  return stamp;
}

std::string NewText() {
  std::string text;
  for (int i = 0; i < kLines; ++i) text += "? x\r\n";
  return text;
}

void Append(MemoryFileSystem& files, const std::string& name) { files.AppendInPlace(name, "* log\r\n"); }
// Written in place without a change of size: only the time of change moves.
void Touch(MemoryFileSystem& files, const std::string& name) { files.AppendInPlace(name, ""); }

// Another program's writes at a chosen moment of a rewrite, in place or
// through a new file: each stops the rewrite with "File changed by another
// program" at the step that saw it, and what is cut is known.
TEST(FilesFileLineSink, AnotherProgramsWritesDuringTheRewriteStopIt) {
  const struct {
    const char* what;
    bool replacing;     // a program with other names, written as a new file
    FsCall call;        // before this call...
    int occurrence;     // ...the n-th time (on the file written)
    std::function<void(MemoryFileSystem&, const std::string&)> change;
    FailureStep seen_at;
    bool cut;           // whether the program's former text is gone
  } cases[] = {
      // The looks of an in-place rewrite at the file: the open's (1), before
      // the cut (2), then after each write-out and before the next (3 to 9),
      // after the flush (10). A change between two looks is seen at the next.
      {"an append after the open, before the cut", false, FsCall::GetIdentity, 2, Append,
       FailureStep::WriteBlock, false},
      {"an append between two writes", false, FsCall::GetIdentity, 4, Append, FailureStep::WriteBlock, true},
      {"a write of the same size between two writes", false, FsCall::GetIdentity, 6, Touch,
       FailureStep::WriteBlock, true},
      {"an append while the last write is made", false, FsCall::GetIdentity, 9, Append,
       FailureStep::WriteBlock, true},
      {"an append after the last write, before the flush", false, FsCall::Flush, 1, Append,
       FailureStep::CloseFile, true},
      // A new file's: as it is made (1), then before and after each write-out.
      {"an append into the new file between two writes", true, FsCall::GetIdentity, 4, Append,
       FailureStep::WriteBlock, false},
      {"an append into the new file before its flush", true, FsCall::Flush, 1, Append, FailureStep::CloseFile,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryFileSystem files;
    files.AddFile("A.PRG", kOriginal);
    if (c.replacing) files.AddLink("L.PRG", "A.PRG");
    const platform::FileIdentity read_as = IdentityOf(files, "A.PRG");
    const platform::FileStamp stamp = StampOf(files, "A.PRG");
    const std::string written = c.replacing ? ".quorvane-new-1" : "A.PRG";
    int seen = 0;
    bool changed = false;
    files.before_call = [&](FsCall call, const std::string& name) {
      if (call == c.call && name == written && ++seen == c.occurrence) {
        changed = true;
        c.change(files, written);
      }
    };

    FileLineSink file(files, kBlock);
    try {
      if (c.replacing) {
        file.OpenForReplacing("A.PRG", read_as, stamp);
      } else {
        file.OpenForWriting("A.PRG", &read_as);
      }
      for (int i = 0; i < kLines; ++i) file.WriteLine("? x");
      file.CloseFile();
      ADD_FAILURE() << "a rewrite another program wrote into was called done";
    } catch (const RunError& error) {
      EXPECT_EQ(error.text(), failure_text::kFileChanged);
      EXPECT_EQ(error.location().step, FailureStep::FileChanged);
      EXPECT_EQ(error.location().detail, static_cast<std::uint16_t>(c.seen_at));
    }
    EXPECT_TRUE(changed);
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(file.FormerTextCut(), c.cut);
    if (!c.cut) {
      EXPECT_EQ(files.Contents("A.PRG").value_or("").substr(0, kOriginal.size()), kOriginal);
    }
    if (c.replacing) {
      EXPECT_FALSE(files.Exists(".quorvane-new-1")) << "the new file is removed";
      EXPECT_EQ(files.Contents("L.PRG"), kOriginal);
    }
    EXPECT_EQ(files.open_handles(), 0u);
  }
}

TEST(FilesFileLineSink, ARewriteNobodyElseWritesIntoIsWholeInBothWays) {
  for (const bool replacing : {false, true}) {
    SCOPED_TRACE(replacing ? "through a new file" : "in place");
    MemoryFileSystem files;
    files.AddFile("A.PRG", kOriginal);
    if (replacing) files.AddLink("L.PRG", "A.PRG");
    const platform::FileIdentity read_as = IdentityOf(files, "A.PRG");
    FileLineSink file(files, kBlock);
    if (replacing) {
      file.OpenForReplacing("A.PRG", read_as, StampOf(files, "A.PRG"));
    } else {
      file.OpenForWriting("A.PRG", &read_as);
    }
    for (int i = 0; i < kLines; ++i) file.WriteLine("? x");
    file.CloseFile();
    EXPECT_TRUE(file.FormerTextCut());
    EXPECT_EQ(files.Contents("A.PRG"), NewText());
    EXPECT_EQ(files.SameFile("A.PRG", "L.PRG"), false);
    EXPECT_EQ(files.open_handles(), 0u);
  }
}

// The names of a program are counted again as it is opened for writing:
// one made after the backup must not see an in-place rewrite.
TEST(FilesFileLineSink, TheOpenForWritingCountsTheNamesTheFileHasThen) {
  MemoryFileSystem files;
  files.AddFile("A.PRG", kOriginal);
  const platform::FileIdentity read_as = IdentityOf(files, "A.PRG");
  files.AddLink("L.PRG", "A.PRG");  // after the look, as the identity does not show
  FileLineSink file(files, kBlock);
  file.OpenForWriting("A.PRG", &read_as);
  EXPECT_EQ(file.LinksAtOpen(), 2u);
  file.CloseUnwritten();
  EXPECT_EQ(files.Contents("A.PRG"), kOriginal);
}

}  // namespace
}  // namespace quorvane::files
