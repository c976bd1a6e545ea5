#include "files/line_reader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "files/run_error.h"
#include "rules/dbase_rules.h"
#include "support/faulty_file_system.h"
#include "support/expect_run_error.h"
#include "support/temp_directory.h"

namespace quorvane::files {
namespace {

using quorvane::testing::ReadBytes;
using quorvane::testing::TempDirectory;
using quorvane::testing::WriteBytes;
using ::testing::ElementsAreArray;

std::vector<std::string> ReadAllLines(platform::HostFileSystem& host, const std::string& name,
                                      std::size_t block_size = LineReader::kDefaultBlockSize) {
  LineReader file(host, block_size);
  file.OpenForReading(name);
  std::vector<std::string> lines;
  std::string line;
  while (!file.AtEndOfFile()) {
    file.ReadLine(line);
    lines.push_back(line);
  }
  EXPECT_TRUE(file.AtEndOfFile());
  file.CloseFile();
  return lines;
}

using quorvane::testing::ExpectRunError;

// Where a table's block sizes stand for bytes held in memory and read in place.
constexpr std::size_t kHeldInPlace = 0;

// With Unix line ends read, LF, CR LF and a lone CR each end a line, and the
// first of them is the file's own; NUL and Ctrl-Z keep their meaning. The
// same bytes come through a file and through memory alike.
TEST(FilesLineReader, UnixLineEndsEndLinesAtLfCrLfAndLoneCr) {
  using namespace std::string_literals;
  const struct {
    std::string bytes;
    std::vector<std::string> lines;
    LineEnd first;
  } cases[] = {
      {"A\nB\n", {"A", "B"}, LineEnd::kLf},
      {"A\r\nB\nC", {"A", "B", "C"}, LineEnd::kCrLf},
      {"A\rB\r", {"A", "B"}, LineEnd::kCrLf},
      {"A\n\rB", {"A", "", "B"}, LineEnd::kLf},
      {"A\n\nB", {"A", "", "B"}, LineEnd::kLf},
      {"A\0B\nC\x1A" "D\n"s, {"AB", "C"}, LineEnd::kLf},
      {"no end at all", {"no end at all"}, LineEnd::kCrLf},
      {"", {}, LineEnd::kCrLf},
  };
  TempDirectory dir;
  testing::FaultyFileSystem host;  // the real host
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.bytes));
    WriteBytes(dir / "u.prg", c.bytes);
    for (const bool from_memory : {false, true}) {
      LineReader file(host);
      file.SetLineEnds(LineEnds::kUnix);
      from_memory ? file.OpenBytesForReading(c.bytes) : file.OpenForReading((dir / "u.prg").string());
      std::vector<std::string> lines;
      while (!file.AtEndOfFile()) file.ReadLine(lines.emplace_back());
      file.CloseFile();
      EXPECT_THAT(lines, ElementsAreArray(c.lines)) << (from_memory ? "from memory" : "from the file");
      EXPECT_EQ(file.FirstLineEnd(), c.first);
    }
  }
}

// Dropping leading blanks while reading is only a shortcut: after the
// session's StripBlanks every line is what it would have been anyway.
TEST(FilesLineReader, DroppingLeadingBlanksChangesNoStrippedLine) {
  std::mt19937 random(5);
  const char alphabet[] = {' ', '\t', '\r', '\n', '\0', '\x1A', '\x01', 'a', '@', '\x85'};
  for (int i = 0; i < 500; ++i) {
    std::string bytes(random() % 200, ' ');
    for (char& c : bytes) c = alphabet[random() % sizeof alphabet];
    for (const LineEnds rules : {LineEnds::kDos, LineEnds::kUnix}) {
      SCOPED_TRACE(::testing::PrintToString(bytes));
      std::vector<std::string> plain;
      std::vector<std::string> dropped;
      for (const bool drop : {false, true}) {
        LineReader file;
        file.SetLineEnds(rules);
        file.SetDropLeadingBlanks(drop);
        file.OpenBytesForReading(bytes);
        std::vector<std::string>& lines = drop ? dropped : plain;
        while (!file.AtEndOfFile()) {
          std::string& line = lines.emplace_back();
          file.ReadLine(line);
          line.resize(rules::StripBlanks(line, rules::StripLeading));
        }
      }
      EXPECT_EQ(dropped, plain);
    }
  }
}

// The session takes most lines straight from the buffer and reads the rest:
// together they give the lines, and the first line end, that reading byte by
// byte gives (in blocks of one byte no line is whole in the buffer), whatever
// the blocks, the rules and the blanks, and whether the lines are taken
// noting their ';' and '/' or not. Runs of blanks and lines longer than the
// 64 bytes the fast path looks at in one go are among the cases.
TEST(FilesLineReader, LinesTakenFromTheBufferAreTheLinesRead) {
  std::mt19937 random(11);
  const std::string alphabet = std::string(" \t\r\n\x1A\x01a@\x85", 9) + '\0' + "bcdefgh  \r\n\r\n;/";
  testing::FaultyFileSystem host;
  for (int i = 0; i < 540; ++i) {
    std::string bytes;
    if (i < 140) {
      // A line end at every distance from where a line starts.
      bytes = std::string(i % 3, ' ') + std::string(i, 'x') + "\r\n" + std::string(i / 2, '\t') + "y\r\nz";
    } else {
      bytes.assign(random() % 700, ' ');
      for (char& c : bytes) c = alphabet[random() % alphabet.size()];
      if (i % 3 == 0) bytes.insert(random() % (bytes.size() + 1), std::string(random() % 150, ' '));
      if (i % 4 == 0) bytes.insert(random() % (bytes.size() + 1), std::string(random() % 150, 'x'));
    }
    // The held bytes a backup copy keeps, with the slack after them that it gives them.
    const std::string held = bytes + std::string(kCopySlack, 'x');
    const platform::FileIdentity identity{1, 2, bytes.size(), 3, 4};
    for (const std::size_t block_size : {std::size_t{7}, std::size_t{64}, std::size_t{100}, LineReader::kDefaultBlockSize,
                                         kHeldInPlace}) {
      for (const LineEnds rules : {LineEnds::kDos, LineEnds::kUnix}) {
        for (const bool drop : {false, true}) {
          SCOPED_TRACE(::testing::PrintToString(bytes) +
                       (block_size == kHeldInPlace ? " held" : " in blocks of " + std::to_string(block_size)));
          // Read byte by byte, taken, taken noting separators.
          std::vector<std::string> lines[3];
          LineEnd first[3];
          for (const int way : {0, 1, 2}) {
            const bool take = way != 0;
            const bool noting = way == 2;
            LineReader file(host, take && block_size != kHeldInPlace ? block_size : 1);
            file.SetLineEnds(rules);
            file.SetDropLeadingBlanks(drop);
            file.SetNoteSeparators(noting);
            if (take && block_size == kHeldInPlace) {
              file.OpenHeldBytes(std::string_view(held).substr(0, bytes.size()), identity);
            } else {
              file.OpenBytesForReading(bytes);
            }
            for (;;) {
              std::string_view taken;
              std::string& line = lines[way].emplace_back();
              if (take && (noting ? file.TakeLineNotingSeparators(taken) : file.TakeLineInBuffer(taken))) {
                line = taken;
                if (noting && taken.find_first_of(";/") != std::string_view::npos) {
                  ASSERT_TRUE(file.LineMayHoldSeparators()) << ::testing::PrintToString(line);
                }
              } else if (file.AtEndOfFile()) {
                lines[way].pop_back();
                break;
              } else if (take) {
                TextBuffer rest;  // as the session reads a line not taken
                file.ReadLineOnto(rest);
                line.assign(rest.data(), rest.size());
              } else {
                file.ReadLine(line);
              }
              line.resize(rules::StripBlanks(line, rules::StripLeading));
            }
            first[way] = file.FirstLineEnd();
            file.CloseFile();
          }
          ASSERT_EQ(lines[1], lines[0]);
          ASSERT_EQ(lines[2], lines[0]);
          EXPECT_EQ(first[1], first[0]);
          EXPECT_EQ(first[2], first[0]);
        }
      }
    }
  }
}

// A line taken noting separators says whether it holds a ';' or a '/': never
// no when it does, and, for a line shorter than the 64-byte window with a
// window's worth of the buffer after it, wherever it starts in a window and
// however far past it it runs, never yes when it does not (the rules would
// search it for nothing). Lines of every length up to 70 bytes, with a ';' or
// a '/' at each place or none, one after the other, so that they start at
// every offset in a window.
TEST(FilesLineReader, ALineTakenNotingSeparatorsSaysWhetherItHoldsThem) {
  struct Line {
    std::string text;
    bool holds = false;
  };
  std::vector<Line> lines;
  std::string bytes;
  for (std::size_t length = 1; length <= 70; ++length) {
    for (std::size_t at = 0; at <= length; ++at) {  // at == length: no separator
      for (const char separator : {';', '/'}) {
        if (at == length && separator == '/') continue;
        Line line{std::string(length, 'x'), at < length};
        if (line.holds) line.text[at] = separator;
        bytes += line.text + "\r\n";
        lines.push_back(line);
      }
    }
  }
  bytes += std::string(200, 'z');  // a window's worth and more after the last line
  testing::FaultyFileSystem host;
  LineReader file(host, bytes.size() + 1);  // one block: every line lies in the buffer
  file.SetNoteSeparators(true);
  file.OpenBytesForReading(bytes);
  ASSERT_FALSE(file.AtEndOfFile());  // the block is read
  for (const Line& line : lines) {
    SCOPED_TRACE(line.text);
    std::string_view taken;
    ASSERT_TRUE(file.TakeLineNotingSeparators(taken));
    ASSERT_EQ(taken, line.text);
    if (line.holds) {
      EXPECT_TRUE(file.LineMayHoldSeparators());
    } else if (line.text.size() < 64) {
      EXPECT_FALSE(file.LineMayHoldSeparators());
    }
  }
  file.CloseFile();
}

// With leading blanks dropped, a line taken from the buffer begins with its
// first ordinary byte, also where its blanks run past the 64-byte window in
// which the line's bits were found.
TEST(FilesLineReader, ATakenLineHasNoLeadingBlanksEvenPastTheWindow) {
  for (const std::size_t blanks : {std::size_t{63}, std::size_t{64}, std::size_t{65}, std::size_t{70}, std::size_t{200}}) {
    SCOPED_TRACE(std::to_string(blanks) + " blanks");
    const std::string bytes = std::string(blanks, ' ') + "x\r\n" + std::string(100, 'y') + "\r\n";
    LineReader file;
    file.SetDropLeadingBlanks(true);
    file.OpenBytesForReading(bytes);
    ASSERT_FALSE(file.AtEndOfFile());  // the first block is read
    std::string_view line;
    ASSERT_TRUE(file.TakeLineInBuffer(line));
    EXPECT_EQ(line, "x");
    file.CloseFile();
  }
}

TEST(FilesLineReader, SplitsBytesIntoLines) {
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  };
  using namespace std::string_literals;
  const Case cases[] = {
      {"A\r\nB\r\n", {"A", "B"}},
      {"A\rB", {"A", "B"}},
      {"A\r\r\nB", {"A", "", "B"}},
      {"A\nB\r\n", {"A\nB"}},
      {"A\n\rB\r\n", {"A\n\rB"}},
      {"A\n\n\rB\r", {"A\n\n\rB"}},
      {"A\n\0\rB\r"s, {"A\n\rB"}},  // the NUL is dropped: the CR is still right after the LF
      {"A\n\0\n\0\rB\r"s, {"A\n\n\rB"}},
      // The LFs that end the file end its last line.
      {"IF a\r\nENDIF\n", {"IF a", "ENDIF"}},
      {"A\n\n", {"A"}},
      {"A\n\0\n"s, {"A"}},
      {"A\r\n\n", {"A", ""}},
      {"\n", {""}},
      {"A\nB\n", {"A\nB"}},
      {"A\n\r\n", {"A\n\r"}},
      {"A\n\n\x1A" "B\r\n", {"A"}},
      {"A\0B\r\n"s, {"AB"}},
      {"A\r\n\x1A" "C\r\n", {"A"}},
      {"A\x1A", {"A"}},
      {"A\n\x1A" "B", {"A"}},
      {"A", {"A"}},
      {"\r\n", {""}},
      {"\r\r", {"", ""}},
      {"", {}},
      {"\x1A" "A\r\n", {}},
      {"\0\0\0"s, {""}},  // bytes that are all dropped still make one line
      {"\xE4\x80\xFF\r\n", {"\xE4\x80\xFF"}},
  };
  TempDirectory dir;
  testing::FaultyFileSystem host;  // the real host
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.bytes));
    WriteBytes(dir / "t.prg", c.bytes);
    EXPECT_THAT(ReadAllLines(host, (dir / "t.prg").string()), ElementsAreArray(c.lines));
  }
}

// A UTF-8 byte order mark at the very start is left out of the first line
// and noted, whatever the blocks cut it into; anywhere else, or cut short,
// its bytes are text.
TEST(FilesLineReader, TakesAByteOrderMarkOffTheStartOnly) {
  using namespace std::string_literals;
  const std::string mark = "\xEF\xBB\xBF";
  const struct {
    std::string bytes;
    std::vector<std::string> lines;
    bool mark;
  } cases[] = {
      {mark + "IF a\r\nENDIF\r\n", {"IF a", "ENDIF"}, true},
      {mark + "  @1,1 SAY x\r\n", {"@1,1 SAY x"}, true},
      {mark + "\r\n", {""}, true},
      {mark, {}, true},
      {mark + mark + "x\r\n", {mark + "x"}, true},
      {"\xEF\xBBIF a\r\n", {"\xEF\xBBIF a"}, false},
      {"\xEF\xBB", {"\xEF\xBB"}, false},
      {"\xEF", {"\xEF"}, false},
      {"\xEF\r\n", {"\xEF"}, false},
      {"x\r\n" + mark + "y\r\n", {"x", mark + "y"}, false},
      {"x\r\n  " + mark + "y\r\n", {"x", mark + "y"}, false},
  };
  TempDirectory dir;
  testing::FaultyFileSystem host;  // the real host
  for (const auto& c : cases) {
    WriteBytes(dir / "t.prg", c.bytes);
    for (const std::size_t block : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{4}, std::size_t{64}}) {
      for (const bool from_memory : {false, true}) {
        SCOPED_TRACE(::testing::PrintToString(c.bytes) + " in blocks of " + std::to_string(block) +
                     (from_memory ? " from memory" : " from the file"));
        LineReader file(host, block);
        file.SetDropLeadingBlanks(true);
        from_memory ? file.OpenBytesForReading(c.bytes) : file.OpenForReading((dir / "t.prg").string());
        std::vector<std::string> lines;
        for (;;) {
          std::string_view taken;
          if (file.TakeLineInBuffer(taken)) {
            lines.emplace_back(taken);
            continue;
          }
          if (file.AtEndOfFile()) break;
          file.ReadLine(lines.emplace_back());
          if (!lines.back().empty() && lines.back()[0] == ' ') lines.back().erase(0, 1);
        }
        file.CloseFile();
        EXPECT_THAT(lines, ElementsAreArray(c.lines));
        EXPECT_EQ(file.ByteOrderMark(), c.mark);
      }
    }
  }
}

// Bytes the DOS rules drop before a mark at the start (NUL, LF) or the
// layout may drop (the first line's leading blanks): the mark is taken too,
// since dropping them alone would bring it to the start of the rewritten
// file, where the next reading would take it. Blanks the reader keeps stay
// before the first line's text.
TEST(FilesLineReader, TakesAByteOrderMarkAfterTheBytesTheReadingDrops) {
  const std::string mark = "\xEF\xBB\xBF";
  const struct {
    std::string bytes;
    bool drop_blanks;
    std::vector<std::string> lines;
    bool mark;
  } cases[] = {
      {"  " + mark + "IF a\r\nx\r\n", true, {"IF a", "x"}, true},
      {"\t " + mark + "@1,1 SAY x\r\n", true, {"@1,1 SAY x"}, true},
      {" " + mark, true, {}, true},
      {" " + mark + mark + "x\r\n", true, {mark + "x"}, true},
      {"  " + mark + "IF a\r\n", false, {"  IF a"}, true},
      {std::string("\t\0 ", 3) + mark + "* x\r\n", false, {"\t * x"}, true},
      {" " + mark, false, {" "}, true},
      {" x" + mark + "\r\n", true, {"x" + mark}, false},
      {" \r\n" + mark + "x\r\n", true, {"", mark + "x"}, false},
      {std::string("\0\n \0", 4) + mark + "x\r\n", true, {"x"}, true},  // NUL and LF are dropped too
      {std::string("\0", 1) + mark + "x\r\n", false, {"x"}, true},
      // NULs among the mark's bytes: the reading drops them, so the rewritten file would begin with a mark.
      {std::string("\xEF\xBB\0\0\xBFIF a\r\n", 10), true, {"IF a"}, true},
      {std::string(" \xEF\0\xBB\xBFx\r\n", 8), true, {"x"}, true},
      {std::string("\xEF\0x\r\n", 5), true, {"\xEFx"}, false},
  };
  for (const auto& c : cases) {
    for (const std::size_t block : {std::size_t{64}, std::size_t{256} * 1024, kHeldInPlace}) {
      SCOPED_TRACE(::testing::PrintToString(c.bytes) +
                   (block == kHeldInPlace ? " held" : " in blocks of " + std::to_string(block)));
      testing::FaultyFileSystem host;
      LineReader reader(host, block == kHeldInPlace ? LineReader::kDefaultBlockSize : block);
      reader.SetDropLeadingBlanks(c.drop_blanks);
      const std::string held = c.bytes + std::string(kCopySlack, 'x');
      const platform::FileIdentity identity{1, 2, c.bytes.size(), 3, 4};
      if (block == kHeldInPlace) {
        reader.OpenHeldBytes(std::string_view(held).substr(0, c.bytes.size()), identity);
      } else {
        reader.OpenBytesForReading(c.bytes);
      }
      std::vector<std::string> lines;
      while (!reader.AtEndOfFile()) {
        std::string& line = lines.emplace_back();
        reader.ReadLine(line);
        // Blanks the reader left are the caller's to strip, as a run does.
        if (c.drop_blanks) line.erase(0, line.find_first_not_of(" \t"));
      }
      EXPECT_THAT(lines, ElementsAreArray(c.lines));
      EXPECT_EQ(reader.ByteOrderMark(), c.mark);
      if (block == kHeldInPlace) {
        // The comparison after the reading takes the held bytes as the file's: they must be.
        reader.CloseFile();
        EXPECT_EQ(held.substr(0, c.bytes.size()), c.bytes) << "the held bytes are left as they were";
        ASSERT_TRUE(reader.WholeFileHeld(identity).has_value());
        EXPECT_EQ(*reader.WholeFileHeld(identity), c.bytes);
        EXPECT_FALSE(reader.WholeFileHeld({1, 2, c.bytes.size(), 3, 5}).has_value()) << "another version";
      }
    }
  }
}

TEST(FilesLineReader, DeliversLongLinesWholeAcrossBlocks) {
  TempDirectory dir;
  testing::FaultyFileSystem host;  // the real host
  for (std::size_t length : {511u, 512u, 513u, 10000u, 100000u}) {
    SCOPED_TRACE(length);
    const std::string line(length, 'x');
    WriteBytes(dir / "t.prg", line + "\r\nB\r\n");
    EXPECT_THAT(ReadAllLines(host, (dir / "t.prg").string()), ElementsAreArray({line, std::string("B")}));
  }
}

// Whole blocks of the layer's size, never a call per line or byte; a line
// longer than a block comes through whole.
TEST(FilesLineReader, ReadsInBlocksOfItsSize) {
  TempDirectory dir;
  WriteBytes(dir / "t.prg", std::string(1200, 'x') + "\r\ny\r\n");
  {
    testing::FaultyFileSystem host;
    EXPECT_THAT(ReadAllLines(host, (dir / "t.prg").string(), 512),
                ElementsAreArray({std::string(1200, 'x'), std::string("y")}));
    EXPECT_THAT(host.reads, ElementsAreArray({512u, 512u, 181u, 0u}));
  }
  {
    testing::FaultyFileSystem host;
    ReadAllLines(host, (dir / "t.prg").string());
    EXPECT_THAT(host.reads, ElementsAreArray({1205u, 0u}));
  }
}

TEST(FilesLineReader, ReadingPastTheEndStopsTheRun) {
  TempDirectory dir;
  testing::FaultyFileSystem host;  // the real host
  WriteBytes(dir / "t.prg", "\x1A");
  LineReader file(host);
  file.OpenForReading((dir / "t.prg").string());
  std::string line;
  ExpectRunError([&] { file.ReadLine(line); }, "Input past end of file", FailureStep::ReadPastEnd);
}

TEST(FilesLineReader, ReadFaultStopsTheRun) {
  TempDirectory dir;
  testing::FaultyFileSystem host;
  WriteBytes(dir / "t.prg", "A\r\n");
  host.read_fault = {1, testing::IoFault()};
  LineReader file(host);
  file.OpenForReading((dir / "t.prg").string());
  ExpectRunError([&] { file.AtEndOfFile(); }, "Device I/O error", FailureStep::ReadBlock);
  EXPECT_EQ(host.open_handles, 0u);
}

}  // namespace
}  // namespace quorvane::files
