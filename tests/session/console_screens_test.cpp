/*
 * Checks what ConsoleScreens draws by comparing text pictures of an emulated 25 by 80 screen, with
 * the cursor, the pauses and the display updates checked beside them. Some tests call the screen
 * methods directly, in the order title, file start, backup done, counts; others write programs
 * into a temporary directory and let Run() take a whole session over them. In a whole run every
 * screen call passes through WindowSnapshots to the one ConsoleScreens object, which draws on the
 * adapter the pictures are taken from. The fake clock and display record pauses and updates.
 */
#include "session/console_screens.h"

#include <gtest/gtest.h>

#include <map>

#include "platform/emulated_video_adapter.h"
#include "session/console_report.h"
#include "session/session_driver.h"
#include "support/faulty_file_system.h"
#include "support/screen_picture.h"
#include "support/session_fakes.h"
#include "support/temp_directory.h"

namespace quorvane::session {
namespace {

using quorvane::testing::Picture;
using quorvane::testing::TrimmedScreenPicture;
using quorvane::testing::WriteBytes;

// Rows count from 1, the line after the opening parenthesis being row 1. Two later tests build
// their expected screens by editing a copy of this text, so the replaced phrases must stay spelled
// alike here and there.
const std::string kTitleScreen = Picture(R"(



          Quorvane 1.02                 Re-indents .PRG program files
        Every *.prg file of this directory is indented anew: three blanks
        for each open DO WHILE, IF / ELSE and DO CASE / CASE block, one
        blank after a leading @, and CR LF at the end of every line.
        Each file is first copied to a .BAK file that keeps its date and
        time, so the original text is always kept beside the new one.




                                            Backups: NAME.BAK

                                                 Files with LF-only
                                                 line ends read as one
                                                 line: convert first.







)");

std::string Lines(std::size_t count) { return quorvane::testing::RepeatedLines(count, "X"); }

// Takes a picture of the progress window at the end of every file, before
// the next file or the closing screen draws over it.
class WindowSnapshots final : public SessionScreens {
 public:
  // Both references must outlive this object, and the adapter must be the one the screens draw on,
  // or the pictures would show some other screen.
  WindowSnapshots(ConsoleScreens& screens, const platform::EmulatedVideoAdapter& adapter)
      : screens_(screens), adapter_(adapter) {}

  std::vector<std::string> windows;

  void ShowNoFiles() override { screens_.ShowNoFiles(); }
  void ShowTitle() override { screens_.ShowTitle(); }
  void ShowFileStart(std::string_view name) override { screens_.ShowFileStart(name); }
  void ShowBackupDone() override { screens_.ShowBackupDone(); }
  void ShowReadCount(std::size_t count) override { screens_.ShowReadCount(count); }
  void ShowWriteCount(std::size_t count) override {
    // Draws first and takes the picture second; the other way round the last count would be
    // missing from it. Rows 14 to 19 and columns 1 to 31 hold the whole window, whose borders
    // stand in columns 7 and 31.
    screens_.ShowWriteCount(count);
    windows.push_back(TrimmedScreenPicture(adapter_, {14, 19, 1, 31}));
  }
  void ShowSessionEnd() override { screens_.ShowSessionEnd(); }

 private:
  ConsoleScreens& screens_;
  const platform::EmulatedVideoAdapter& adapter_;
};

class SessionScreensTest : public ::testing::Test {
 protected:
  // A whole run in the temporary directory, on the emulated screen.
  int Run() {
    // The session works on the programs of the current directory, so this has to stand before
    // RunSession and stay in scope until it returns.
    const quorvane::testing::CurrentDirectory here(dir_.path());
    ConsoleReportOutput report(screens_, display_);
    WindowSnapshots snapshots(screens_, adapter_);
    // The report text goes to the screen through report, while the key wait goes to transcript_.
    // That is why a test can find the message in the picture and the key events in the transcript.
    SessionServices services{files_, console_check_, transcript_, report, signals_, snapshots};
    services.held_copy_limit = held_copy_limit_;
    const int status = RunSession(services);
    screens_.EndOfRun();
    // The snapshots end with this call, so their pictures are copied out. The assignment replaces
    // those of an earlier Run() in the same test.
    windows_ = snapshots.windows;
    return status;
  }

  std::string Screen() const { return TrimmedScreenPicture(adapter_); }
  std::pair<int, int> Cursor() const { return {adapter_.Cursor().row, adapter_.Cursor().column}; }

  // Compares the attributes of all 2000 cells, blank ones included, which a picture of the text
  // alone could not tell apart by colour.
  void ExpectEveryCellGrey() const {
    std::string all_grey;
    for (int row = 0; row < 25; ++row) all_grey += std::string(80, '.') + "\n";
    EXPECT_EQ(quorvane::testing::AttributePicture(adapter_, {{0x07, '.'}}), all_grey);
  }

  quorvane::testing::TempDirectory dir_;
  // 0: every program read again after its copy, as one too large to hold is.
  std::size_t held_copy_limit_ = files::kHeldCopyLimit;
  quorvane::testing::FaultyFileSystem files_;
  quorvane::testing::FakeConsoleCheck console_check_;
  quorvane::testing::ReportTranscript transcript_;
  quorvane::testing::FakeTerminationSignals signals_;
  quorvane::testing::FakeTickClock clock_;
  quorvane::testing::RecordingDisplay display_;
  platform::EmulatedVideoAdapter adapter_;
  // Must stay declared after adapter_, clock_ and display_: members are built in the order of
  // declaration and destroyed in reverse, and this one is built from those three.
  ConsoleScreens screens_{adapter_, clock_, display_};
  std::vector<std::string> windows_;
};

TEST_F(SessionScreensTest, NoFilesShowsTheMessageAloneWithoutAPause) {
  // Leaves a character in another colour behind, so the test fails if the screen is not cleared in
  // both text and attribute.
  adapter_.PutVisibleCell(10, 10, {'x', 0x1F});  // whatever the screen held before
  EXPECT_EQ(Run(), kExitFinished);
  EXPECT_EQ(Screen(), Picture(R"(

   No Matching Files... Quorvane Aborted























)"));
  EXPECT_EQ(Cursor(), std::make_pair(3, 1));
  EXPECT_TRUE(adapter_.Cursor().shown);
  EXPECT_TRUE(display_.closed);
  EXPECT_EQ(clock_.slept, 0u);
  ExpectEveryCellGrey();
}

TEST_F(SessionScreensTest, TheTitleStandsForNinetyTicksWithTheCursorHidden) {
  screens_.ShowTitle();
  EXPECT_EQ(Screen(), kTitleScreen);
  EXPECT_EQ(Cursor(), std::make_pair(19, 1));
  EXPECT_FALSE(adapter_.Cursor().shown);
  EXPECT_EQ(clock_.slept, 90u);
  EXPECT_GE(display_.immediate_updates, 1) << "shown before the pause, not after it";
}

// Under --no-backup the title's words about backups say what happens instead;
// everything else of it stands where it stood.
TEST_F(SessionScreensTest, TheTitleWithoutBackupsSaysSo) {
  screens_.SetBackups(false);
  screens_.ShowTitle();
  std::string expected = kTitleScreen;
  for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
           {"Each file is first copied to a .BAK file that keeps its date and",
            "No .BAK file is made: a file that changes is written anew beside"},
           {"time, so the original text is always kept beside the new one.",
            "it and renamed over it, so it holds either text, whole."},
           {"Backups: NAME.BAK", "Backups: none"},
       }) {
    const std::size_t at = expected.find(from);
    // Stops the test when a phrase is not in the title, since replace() at npos would throw. Each
    // phrase ends its line, so a replacement of another length shifts nothing else.
    ASSERT_NE(at, std::string::npos) << from;
    expected.replace(at, from.size(), to);
  }
  EXPECT_EQ(Screen(), expected);
  EXPECT_EQ(Cursor(), std::make_pair(19, 1));
}

TEST_F(SessionScreensTest, TheWindowShowsTheNoticeThenTheCounters) {
  screens_.ShowTitle();
  screens_.ShowFileStart("LONGNAME.PRG");
  EXPECT_EQ(TrimmedScreenPicture(adapter_, {13, 20, 1, 80}), Picture(R"(

      ╔[ File: LONGNAME.PRG ]═╗             Backups: NAME.BAK
      ║                       ║
      ║    Creating Backup    ║                  Files with LF-only
      ║                       ║                  line ends read as one
      ║                       ║                  line: convert first.
      ╚═══════════════════════╝

)"));
  // The notice fills columns 12 to 26 of row 16, and the cursor rests just behind it.
  EXPECT_EQ(Cursor(), std::make_pair(16, 27));

  screens_.ShowBackupDone();
  EXPECT_EQ(TrimmedScreenPicture(adapter_, {15, 18, 1, 31}), Picture(R"(
      ║                       ║
      ║   Reading Line:       ║
      ║   Writing Line:       ║
      ║                       ║
)"));
  // Both labels end in column 23, so the cursor stands behind the second one. A count starts in
  // column 25, after one blank.
  EXPECT_EQ(Cursor(), std::make_pair(17, 24));

  screens_.ShowReadCount(98);
  EXPECT_EQ(TrimmedScreenPicture(adapter_, {16, 17, 1, 31}), Picture(R"(
      ║   Reading Line: 98    ║
      ║   Writing Line:       ║
)"));
  // Drawing the read count on row 16 ends that line, which takes the cursor to the start of row
  // 17.
  EXPECT_EQ(Cursor(), std::make_pair(17, 1));
  ExpectEveryCellGrey();
}

TEST_F(SessionScreensTest, TheCountersFollowTheLinesOfEachFile) {
  // The counts cover one to four digits, zero, and a number too wide to be shown in full: 123456
  // appears as 123K. The pair {98, 1234} checks that the window shows the second file's name and
  // counts.
  const struct {
    std::vector<std::size_t> files;  // line counts, one file each
    std::string last_window;
  } cases[] = {
      {{9}, Picture(R"(
      ╔[ File: F0.PRG ]═══════╗
      ║                       ║
      ║   Reading Line: 9     ║
      ║   Writing Line: 9     ║
      ║                       ║
      ╚═══════════════════════╝
)")},
      {{10}, Picture(R"(
      ╔[ File: F0.PRG ]═══════╗
      ║                       ║
      ║   Reading Line: 10    ║
      ║   Writing Line: 10    ║
      ║                       ║
      ╚═══════════════════════╝
)")},
      {{0}, Picture(R"(
      ╔[ File: F0.PRG ]═══════╗
      ║                       ║
      ║   Reading Line: 0     ║
      ║   Writing Line: 0     ║
      ║                       ║
      ╚═══════════════════════╝
)")},
      {{1600}, Picture(R"(
      ╔[ File: F0.PRG ]═══════╗
      ║                       ║
      ║   Reading Line: 1600  ║
      ║   Writing Line: 1600  ║
      ║                       ║
      ╚═══════════════════════╝
)")},
      {{98, 1234}, Picture(R"(
      ╔[ File: F1.PRG ]═══════╗
      ║                       ║
      ║   Reading Line: 1234  ║
      ║   Writing Line: 1234  ║
      ║                       ║
      ╚═══════════════════════╝
)")},
      {{123456}, Picture(R"(
      ╔[ File: F0.PRG ]═══════╗
      ║                       ║
      ║   Reading Line: 123K  ║
      ║   Writing Line: 123K  ║
      ║                       ║
      ╚═══════════════════════╝
)")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.last_window);
    for (std::size_t i = 0; i < c.files.size(); ++i) {
      WriteBytes(dir_ / ("F" + std::to_string(i) + ".PRG"), Lines(c.files[i]));
    }
    ASSERT_EQ(Run(), kExitFinished);
    // back() on an empty vector is undefined, so a run without pictures has to end the test here.
    ASSERT_FALSE(windows_.empty());
    EXPECT_EQ(windows_.back(), c.last_window);
    // The cases share one directory. Without this, F1.PRG of the two-file case would still be
    // there for the 123456 case, which expects F0.PRG in its last window.
    std::filesystem::remove_all(dir_.path());
    std::filesystem::create_directory(dir_.path());
  }
}

TEST_F(SessionScreensTest, TheClosingScreenKeepsTheTitle) {
  WriteBytes(dir_ / "REPORT.PRG", Lines(25));
  EXPECT_EQ(Run(), kExitFinished);
  std::string expected = kTitleScreen;
  // Rows 19 to 25 of the title are empty; the closing message takes row 20.
  expected.replace(expected.rfind("line: convert first.\n") + 21, 2, "\n  Quorvane Session Complete\n");
  // The searched text is 21 characters long with its line end, so the replacement starts at row
  // 19. It swaps two line ends for a text that also holds two, which keeps the picture at 25 rows.
  ASSERT_EQ(std::count(expected.begin(), expected.end(), '\n'), 25);
  EXPECT_EQ(Screen(), expected);
  EXPECT_EQ(Cursor(), std::make_pair(23, 1));
  EXPECT_TRUE(adapter_.Cursor().shown);
  ExpectEveryCellGrey();
}

TEST_F(SessionScreensTest, CountsThatNoRefreshWouldShowWaitForTheNextOneOrAReport) {
  screens_.ShowFileStart("A.PRG");
  screens_.ShowBackupDone();
  // Taken after the two screen points, so that only updates caused by the counts are compared.
  const int updates_before = display_.updates;
  display_.refresh_due = false;
  screens_.ShowReadCount(10);
  screens_.ShowReadCount(20);
  screens_.ShowWriteCount(10);
  EXPECT_EQ(TrimmedScreenPicture(adapter_, {16, 17, 1, 31}), Picture(R"(
      ║   Reading Line:       ║
      ║   Writing Line:       ║
)"));
  EXPECT_EQ(Cursor(), std::make_pair(17, 24)) << "the cursor stays where the last drawing left it";
  EXPECT_EQ(display_.updates, updates_before);

  // A report writes at the cursor over the screen: the last counts come first.
  ConsoleReportOutput report(screens_, display_);
  // Only the latest count of each kind is drawn: 20 replaced the 10 noted before it.
  report.Refresh();
  EXPECT_EQ(TrimmedScreenPicture(adapter_, {16, 17, 1, 31}), Picture(R"(
      ║   Reading Line: 20    ║
      ║   Writing Line: 10    ║
)"));
  EXPECT_EQ(Cursor(), std::make_pair(18, 1));

  screens_.ShowWriteCount(20);  // noted; the next screen point draws it
  screens_.ShowFileStart("B.PRG");
  display_.refresh_due = true;
  screens_.ShowBackupDone();
  screens_.ShowReadCount(30);
  // The write count of 20 belonged to A.PRG. The empty writing line shows that it did not carry
  // over into the window of B.PRG.
  EXPECT_EQ(TrimmedScreenPicture(adapter_, {16, 17, 1, 31}), Picture(R"(
      ║   Reading Line: 30    ║
      ║   Writing Line:       ║
)"));
  EXPECT_GT(display_.updates, updates_before);
}

TEST_F(SessionScreensTest, AnErrorIsReportedOverTheWindow) {
  WriteBytes(dir_ / "GONE.PRG", "X\r\n");
  // Forces a second open of the program. With the default limit this small file would be held from
  // its copy, and the fault set for the second open would not be met.
  held_copy_limit_ = 0;
  files_.open_read_fault = {2, {platform::HostErrorKind::IoFault, 5}};  // the reading's, after the backup
  console_check_.input_is_console = true;
  console_check_.output_is_console = true;

  EXPECT_EQ(Run(), kExitFailed);
  // The cursor stood at row 17, column 24, so the report begins on row 18. Its 56 characters cover
  // the window's row and the first seven of "line: convert first.", leaving "onvert first." The
  // prompt follows on row 20, and row 19 keeps the window's lower border.
  EXPECT_EQ(TrimmedScreenPicture(adapter_, {14, 22, 1, 80}), Picture(R"(
      ╔[ File: GONE.PRG ]═════╗             Backups: NAME.BAK
      ║                       ║
      ║   Reading Line:       ║                  Files with LF-only
      ║   Writing Line:       ║                  line ends read as one
Device I/O error in module QUORVANE at address 0003:0005onvert first.
      ╚═══════════════════════╝
Hit any key to return to system


)"));
  EXPECT_EQ(transcript_.text, "<discard><key>") << "keys typed before the prompt are dropped";
  EXPECT_EQ(Cursor(), std::make_pair(21, 1));
  EXPECT_TRUE(adapter_.Cursor().shown);
}

}  // namespace
}  // namespace quorvane::session
