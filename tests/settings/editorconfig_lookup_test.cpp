// The .editorconfig files of a program found and read in scratch trees, by
// the reader the host uses and by our own reader, which must agree.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <variant>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "settings/editorconfig_settings.h"
#include "settings/program_styles.h"
#include "support/temp_directory.h"

namespace quorvane::settings {
namespace {

namespace fs = std::filesystem;
using testing::TempDirectory;
using testing::WriteBytes;

// What a reader gives, as "key=value@file:line" by key, the file relative to the tree.
using Found = std::map<std::string, std::string>;

Found Shown(const GivenSettings& given, const fs::path& tree) {
  Found found;
  for (const StyleKeyRow& row : StyleKeyRows()) {
    const std::optional<GivenSetting>& setting = given[IndexOf(row.key)];
    if (!setting) continue;
    // lexically_relative works on the text of the paths alone, so `tree` must be spelled as the
    // reader spells it. generic_string writes '/' on every host, which lets one expected string
    // serve them all.
    found[std::string(row.name)] = setting->value + "@" +
                                   fs::path(setting->source.file).lexically_relative(tree).generic_string() + ":" +
                                   std::to_string(setting->source.line);
  }
  return found;
}

// A refusal becomes a single entry under "refused". A test that expected settings then fails with
// the message in view, where std::get would throw and hide it.
Found Shown(const std::variant<GivenSettings, SettingRefusal>& read, const fs::path& tree) {
  if (const auto* refused = std::get_if<SettingRefusal>(&read)) return {{"refused", refused->message}};
  return Shown(std::get<GivenSettings>(read), tree);
}

Found ByHostReader(const fs::path& program, const fs::path& tree) {
  return Shown(ReadEditorConfig(program.string()), tree);
}

// Names are written with '/' and may lie in directories that do not exist yet; the test makes
// those before it writes the bytes.
struct Tree {
  std::map<std::string, std::string> files;  // path in the tree -> bytes
};

// Both readers run over the same tree and are held to the same expectation, so a difference
// between them shows as a failure of one. The program itself is never written, only its directory:
// the lookup has to work from the name alone.
TEST(SettingsEditorConfigLookup, FindsTheSettingsOfEachProgramInScratchTrees) {
  const struct {
    std::string what;
    Tree tree;
    std::string program;
    Found expected;
  } cases[] = {
      {"[*] takes every file",
       {{{".editorconfig", "root = true\n[*]\nindent_size = 4\n"}}},
       "a.prg",
       {{"indent_size", "4@.editorconfig:3"}}},
      {"[*.{prg,PRG}] takes both spellings",
       {{{".editorconfig", "root = true\n[*.{prg,PRG}]\nquorvane_dialect = xbase\n"}}},
       "B.PRG",
       {{"quorvane_dialect", "xbase@.editorconfig:3"}}},
      {"[*.{prg,PRG}] does not take a third",
       {{{".editorconfig", "root = true\n[*.{prg,PRG}]\nquorvane_dialect = xbase\n"}}},
       "c.Prg",
       {}},
      {"[src/**.prg] below src, at any depth",
       {{{".editorconfig", "root = true\n[src/**.prg]\nquorvane_case_indent = false\n"}}},
       "src/deep/er/a.prg",
       {{"quorvane_case_indent", "false@.editorconfig:3"}}},
      {"[src/**.prg] from the file's own directory only",
       {{{".editorconfig", "root = true\n[src/**.prg]\nquorvane_case_indent = false\n"}}},
       "lib/src/a.prg",
       {}},
      {"a section without a slash takes names in subdirectories",
       {{{".editorconfig", "root = true\n[*.prg]\nindent_style = tab\n"}}},
       "lib/a.prg",
       {{"indent_style", "tab@.editorconfig:3"}}},
      {"the nearest file wins",
       {{{".editorconfig", "root = true\n[*]\nquorvane_case_indent = true\nindent_size = 2\n"},
         {"src/.editorconfig", "[*.prg]\nquorvane_case_indent = false\n"}}},
       "src/a.prg",
       {{"quorvane_case_indent", "false@src/.editorconfig:2"}, {"indent_size", "2@.editorconfig:4"}}},
      {"root = true ends the walk upwards",
       {{{".editorconfig", "root = true\n[*]\nquorvane_dialect = xbase\n"},
         {"src/.editorconfig", "root = true\n[*]\nindent_size = 8\n"}}},
       "src/a.prg",
       {{"indent_size", "8@src/.editorconfig:3"}}},
      {"root inside a section is a key like any other",
       {{{".editorconfig", "root = true\n[*]\nquorvane_dialect = xbase\n"},
         {"src/.editorconfig", "[*]\nroot = true\nindent_size = 8\n"}}},
       "src/a.prg",
       {{"quorvane_dialect", "xbase@.editorconfig:3"}, {"indent_size", "8@src/.editorconfig:3"}}},
      {"a later section of one file wins",
       {{{".editorconfig", "root = true\n[*]\nquorvane_continuation = keep\n[*.prg]\nquorvane_continuation = indent\n"}}},
       "a.prg",
       {{"quorvane_continuation", "indent@.editorconfig:5"}}},
      {"the line is the one of a section that takes the file",
       {{{".editorconfig", "root = true\n[*.prg]\nindent_size = 4\n[*.txt]\nindent_size = 4\n"}}},
       "a.prg",
       {{"indent_size", "4@.editorconfig:3"}}},
      {"keys not ours and the preamble's keys are passed over",
       {{{".editorconfig", "root = true\nindent_size = 5\n[*]\ntab_width = 4\ncharset = utf-8\nquorvane_unknown = 1\n"}}},
       "a.prg",
       {}},
      {"comments, blanks and case of keys",
       {{{".editorconfig", "; top\nroot = true\n\n# a comment\n[*]\n  Quorvane_Habits = auto ; the file decides\n"}}},
       "a.prg",
       {{"quorvane_habits", "auto@.editorconfig:6"}}},
      {"unset takes a key back",
       {{{".editorconfig", "root = true\n[*]\nend_of_line = lf\n"}, {"src/.editorconfig", "[*]\nend_of_line = unset\n"}}},
       "src/a.prg",
       {}},
      {"a bad value is read as written, to be refused",
       {{{".editorconfig", "root = true\n[*]\nquorvane_preprocessor = sometimes\n"}}},
       "a.prg",
       {{"quorvane_preprocessor", "sometimes@.editorconfig:3"}}},
      {"numbers in braces",
       {{{".editorconfig", "root = true\n[v{1..3}.prg]\nquorvane_backup = false\n"}}},
       "v2.prg",
       {{"quorvane_backup", "false@.editorconfig:3"}}},
      {"a directory whose name holds glob characters is a plain name",
       {{{"we[i]rd{1,2}/.editorconfig", "root = true\n[*.prg]\nindent_size = 4\n[sub/*.prg]\nquorvane_case_indent = false\n"}}},
       "we[i]rd{1,2}/sub/a.prg",
       {{"indent_size", "4@we[i]rd{1,2}/.editorconfig:3"}, {"quorvane_case_indent", "false@we[i]rd{1,2}/.editorconfig:5"}}},
      {"no file at all",
       {{{"other/.editorconfig", "root = true\n[*]\nindent_size = 4\n"}, {"src/.editorconfig", "root = true\n"}}},
       "src/a.prg",
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh directory for each case, so that no .editorconfig of an earlier case is found by a
    // later one.
    TempDirectory dir;
    // The temporary directory may be reached through a symbolic link. With the links resolved
    // here, the files a reader names can be made relative to the same spelling.
    const fs::path tree = fs::canonical(dir.path());
    for (const auto& [name, bytes] : c.tree.files) {
      fs::create_directories((tree / name).parent_path());
      WriteBytes(tree / name, bytes);
    }
    // The program's directory need not hold an .editorconfig (lib/src in one case), so the loop
    // above may not have made it. create_directories accepts one that is already there.
    fs::create_directories((tree / c.program).parent_path());
    const fs::path program = tree / c.program;
    EXPECT_EQ(ByHostReader(program, tree), c.expected);
    EXPECT_EQ(Shown(ReadEditorConfigOwnReader(program.string()), tree), c.expected) << "our own reader";
  }
}

// A program named relative to the current directory, with "." and ".."
// steps, is looked up from its whole path.
TEST(SettingsEditorConfigLookup, TakesARelativePath) {
  TempDirectory dir;
  const fs::path tree = fs::canonical(dir.path());
  fs::create_directories(tree / "src" / "lib");
  WriteBytes(tree / ".editorconfig", "root = true\n[src/*.prg]\nindent_size = 6\n");
  const testing::CurrentDirectory here(tree / "src" / "lib");
  const Found expected = {{"indent_size", "6@.editorconfig:3"}};
  EXPECT_EQ(ByHostReader("../a.prg", tree), expected);
  EXPECT_EQ(ByHostReader("./.././a.prg", tree), expected);
  EXPECT_EQ(Shown(ReadEditorConfigOwnReader("../a.prg"), tree), expected);
}

TEST(SettingsEditorConfigLookup, AProgramsBadValueRefusesItsStyleNamingFileLineAndKey) {
  TempDirectory dir;
  const fs::path tree = fs::canonical(dir.path());
  fs::create_directories(tree / "src");
  WriteBytes(tree / ".editorconfig", "root = true\n[*]\nindent_size = 4\n");
  WriteBytes(tree / "src" / ".editorconfig", "[*.prg]\n\nquorvane_case_indent = maybe\n");
  WriteBytes(tree / "src" / "a.prg", "");
  // [*.prg] does not take this name, so src yields one refusal, the one of a.prg.
  WriteBytes(tree / "src" / "b.txt", "");
  WriteBytes(tree / "a.prg", "");
  ProgramStyles styles({}, ReadEditorConfig);
  const std::string src = (tree / "src").string() + "/";
  const std::vector<SettingRefusal> refusals = styles.SettleDirectory(src);
  // An assertion, since the next check reads the first element.
  ASSERT_EQ(refusals.size(), 1u);
  EXPECT_EQ(refusals[0].message,
            (tree / "src" / ".editorconfig").string() + ":3: quorvane_case_indent = maybe: use true or false");
  // The bad value below in src must not count against the directory above it.
  EXPECT_TRUE(styles.SettleDirectory(tree.string() + "/").empty()) << "the file above is sound";
  // The width 4 can only come from the tree's own .editorconfig, as the default is 3. std::get
  // throws if the program was refused after all.
  EXPECT_EQ(std::get<SettledStyle>(styles.Settle((tree / "a.prg").string())).style.unit.width, 4);
}

TEST(SettingsEditorConfigLookup, ALineEditorConfigCannotReadRefusesWithItsNumber) {
  // The first has no closing bracket, the second is neither a section nor a comment and has no
  // '='.
  for (const std::string bad : {"[unclosed", "just words"}) {
    SCOPED_TRACE(bad);
    TempDirectory dir;
    const fs::path tree = fs::canonical(dir.path());
    WriteBytes(tree / ".editorconfig", "root = true\n[*]\nindent_size = 4\n" + bad + "\n");
    const std::string program = (tree / "a.prg").string();
    // Both readers have finished before the first result is checked. A failed ASSERT_TRUE ends the
    // test, which keeps std::get from throwing on settings.
    for (const auto& read : {ReadEditorConfig(program), ReadEditorConfigOwnReader(program)}) {
      ASSERT_TRUE(std::holds_alternative<SettingRefusal>(read));
      EXPECT_EQ(std::get<SettingRefusal>(read).message,
                (tree / ".editorconfig").string() + ":4: not a line EditorConfig reads");
    }
  }
}

// An .editorconfig that is not a regular file is never opened (a FIFO would
// keep the reader waiting for good): the program's settings are refused.
TEST(SettingsEditorConfigLookup, AnEditorConfigThatIsNotARegularFileRefuses) {
  std::vector<std::string> kinds = {"directory"};
#ifndef _WIN32
  // mkfifo is a POSIX call, so on Windows the directory is the one kind tried.
  kinds.push_back("fifo");
#endif
  for (const std::string& kind : kinds) {
    SCOPED_TRACE(kind);
    TempDirectory dir;
    const fs::path tree = fs::canonical(dir.path());
    // A sound file above the odd one. A reader that skipped src/.editorconfig and walked on would
    // find indent_size = 4 here and fail the comparison.
    WriteBytes(tree / ".editorconfig", "root = true\n[*]\nindent_size = 4\n");
    fs::create_directories(tree / "src");
    if (kind == "directory") {
      fs::create_directories(tree / "src" / ".editorconfig");
    } else {
#ifndef _WIN32
      ASSERT_EQ(mkfifo((tree / "src" / ".editorconfig").c_str(), 0600), 0);
#endif
    }
    const std::string program = (tree / "src" / "a.prg").string();
    // No line number in this message, since no line was read.
    const std::string refusal = (tree / "src" / ".editorconfig").string() + ": not a regular file";
    // The parentheses keep the macro from splitting its arguments at the comma inside the braces.
    EXPECT_EQ(ByHostReader(program, tree), (Found{{"refused", refusal}}));
    EXPECT_EQ(Shown(ReadEditorConfigOwnReader(program), tree), (Found{{"refused", refusal}}));
  }
}

}  // namespace
}  // namespace quorvane::settings
