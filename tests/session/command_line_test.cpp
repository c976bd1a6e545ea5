/*
 * Checks how the program's arguments become a CommandLine: one action plus the settings that go
 * with it. Each test is a table of argument lists that are parsed afresh, with the action compared
 * first. A refused row is then judged by a part of its message, where the table gives one, and an
 * accepted row by the fields that the test is about. The whole line takes part in the outcome, so
 * a bad or conflicting option can refuse a line even when --version came before it. The layout
 * options end up in the style array, indexed by StyleKey, where an empty entry means that the
 * command line did not set that key.
 */
#include "session/command_line.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace quorvane::session {
namespace {

using Action = CommandLine::Action;

// A long option may be cut as far as it stays unique: --un is --unix, but --ver fits both
// --version and --verbose and is refused. Help and version win over --check in either order, yet
// not over a mistake: -hx is refused for its x.
TEST(SessionCommandLine, ParsesTheWayGetoptLongDoes) {
  const struct {
    std::vector<std::string_view> arguments;
    Action action;
    // In the refused rows this is a filler, as line ends are compared only for accepted lines.
    files::LineEnds line_ends;
    std::string message;  // a part of it, for refusals
  } cases[] = {
      {{}, Action::kRun, files::LineEnds::kDos, ""},
      {{"--unix"}, Action::kRun, files::LineEnds::kUnix, ""},
      {{"--un"}, Action::kRun, files::LineEnds::kUnix, ""},
      {{"--check"}, Action::kCheck, files::LineEnds::kDos, ""},
      {{"--ch", "--u"}, Action::kCheck, files::LineEnds::kUnix, ""},
      {{"--c"}, Action::kRefuse, files::LineEnds::kDos,
       "option '--c' is ambiguous; possibilities: '--check' '--case-indent' '--comment-column' '--continuation'"},
      {{"-"}, Action::kFilter, files::LineEnds::kDos, ""},
      {{"--unix", "--", "-"}, Action::kFilter, files::LineEnds::kUnix, ""},
      {{"-h"}, Action::kHelp, files::LineEnds::kDos, ""},
      {{"-hh"}, Action::kHelp, files::LineEnds::kDos, ""},
      {{"/?"}, Action::kHelp, files::LineEnds::kDos, ""},
      {{"--check", "--help"}, Action::kHelp, files::LineEnds::kDos, ""},
      {{"--version", "--check"}, Action::kVersion, files::LineEnds::kDos, ""},
      {{"--"}, Action::kRun, files::LineEnds::kDos, ""},
      {{"-hx"}, Action::kRefuse, files::LineEnds::kDos, "invalid option -- 'x'"},
      {{"---"}, Action::kRefuse, files::LineEnds::kDos, "unrecognized option '---'"},
      {{"--=x"}, Action::kRefuse, files::LineEnds::kDos, "unrecognized option '--=x'"},
      {{"--unix=1"}, Action::kRefuse, files::LineEnds::kDos, "option '--unix' doesn't allow an argument"},
      {{"-", "--check"}, Action::kRefuse, files::LineEnds::kDos, "cannot be used together"},
      {{"--lsp"}, Action::kLanguageServer, files::LineEnds::kDos, ""},
      {{"--ls"}, Action::kLanguageServer, files::LineEnds::kDos, ""},
      {{"--lsp", "-"}, Action::kRefuse, files::LineEnds::kDos, "- and --lsp cannot be used together"},
      {{"--check", "--lsp"}, Action::kRefuse, files::LineEnds::kDos, "--check and --lsp cannot be used together"},
      {{"--lsp=1"}, Action::kRefuse, files::LineEnds::kDos, "option '--lsp' doesn't allow an argument"},
      {{"--ver"}, Action::kRefuse, files::LineEnds::kDos,
       "quorvane: option '--ver' is ambiguous; possibilities: '--version' '--verbose'; see"},
      {{"--v", "--unix"}, Action::kRefuse, files::LineEnds::kDos, "option '--v' is ambiguous"},
      {{"--vers"}, Action::kVersion, files::LineEnds::kDos, ""},
      {{"--verb", "--check"}, Action::kCheck, files::LineEnds::kDos, ""},
      {{"--version", "--d"}, Action::kRefuse, files::LineEnds::kDos, "option '--d' is ambiguous"},
      {{"--\x1b"}, Action::kRefuse, files::LineEnds::kDos, "unrecognized option '--?'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const CommandLine parsed = ParseCommandLine(c.arguments);
    EXPECT_EQ(parsed.action, c.action);
    if (c.action == Action::kRefuse) {
      EXPECT_THAT(parsed.message, ::testing::HasSubstr(c.message));
      // Each refusal points to the help text, so a new message has to keep this ending. The
      // message also shows a control character as ?, as in the row with the escape byte.
      EXPECT_THAT(parsed.message, ::testing::EndsWith("; see 'quorvane --help'"));
    } else {
      EXPECT_EQ(parsed.line_ends, c.line_ends);
    }
  }
}

// Operands are paths, in the order given, wherever they stand among the options.
TEST(SessionCommandLine, TakesPathsAndRecursive) {
  // After -- every argument but - is a path, even -r and /?, which are options before it. A path
  // is kept as written, so lib/ keeps its slash. --diff gives the same action as --check.
  const struct {
    std::vector<std::string_view> arguments;
    Action action;
    std::vector<std::string> paths;
    bool recursive;
    std::string message;  // a part of it, for refusals
  } cases[] = {
      {{"src"}, Action::kRun, {"src"}, false, ""},
      {{"a.prg", "--check", "lib/"}, Action::kCheck, {"a.prg", "lib/"}, false, ""},
      {{"-r"}, Action::kRun, {}, true, ""},
      {{"--rec", "src", "--diff"}, Action::kCheck, {"src"}, true, ""},
      {{"-rh"}, Action::kHelp, {}, true, ""},
      {{"--", "-r", "/?", "--check"}, Action::kRun, {"-r", "/?", "--check"}, false, ""},
      {{"\x1b[2J"}, Action::kRun, {"\x1b[2J"}, false, ""},  // a name; shown quoted where it is shown
      {{"-", "src"}, Action::kRefuse, {}, false, "- reads standard input and takes no path ('src')"},
      {{"-r", "-"}, Action::kRefuse, {}, false, "- and --recursive cannot be used together"},
      {{"-rx"}, Action::kRefuse, {}, false, "invalid option -- 'x'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const CommandLine parsed = ParseCommandLine(c.arguments);
    EXPECT_EQ(parsed.action, c.action);
    if (c.action == Action::kRefuse) {
      EXPECT_THAT(parsed.message, ::testing::HasSubstr(c.message));
    } else {
      EXPECT_EQ(parsed.paths, c.paths);
      // Holds for help too: -rh yields kHelp with recursive still set.
      EXPECT_EQ(parsed.recursive, c.recursive);
    }
  }
}

// --no-backup is a setting of every program's style, from the command line,
// so it stands over quorvane_backup in .editorconfig; -k joins other letters.
TEST(SessionCommandLine, TakesNoBackupAndKeepGoing) {
  // Short options may be joined and are told apart by case: -rk is -r and -k, while -K is refused.
  // --no is enough for --no-backup, as no other long option begins that way.
  const struct {
    std::vector<std::string_view> arguments;
    Action action;
    bool no_backup;
    bool keep_going;
  } cases[] = {
      {{}, Action::kRun, false, false},
      {{"--no-backup"}, Action::kRun, true, false},
      {{"--no"}, Action::kRun, true, false},
      {{"-k"}, Action::kRun, false, true},
      {{"-rk", "src"}, Action::kRun, false, true},
      {{"--keep-going", "--check"}, Action::kCheck, false, true},
      {{"--k", "--diff", "--no-backup"}, Action::kCheck, true, true},
      {{"--no-backup=1"}, Action::kRefuse, false, false},
      {{"-K"}, Action::kRefuse, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const CommandLine parsed = ParseCommandLine(c.arguments);
    EXPECT_EQ(parsed.action, c.action);
    // A refused row has no message here, so there is nothing more to compare.
    if (c.action == Action::kRefuse) continue;
    EXPECT_EQ(parsed.no_backup, c.no_backup);
    EXPECT_EQ(parsed.keep_going, c.keep_going);
    const auto& backup = parsed.style[settings::IndexOf(settings::StyleKey::kBackup)];
    // Without --no-backup the entry has to stay empty rather than hold "true", or the command line
    // would override .editorconfig when nothing was asked of it.
    EXPECT_EQ(backup.has_value(), c.no_backup);
    if (backup) {
      // The option is a negation and the key is not, so no_backup true is stored as backup
      // "false".
      EXPECT_EQ(backup->value, "false");
    }
  }
}

// -j N as getopt takes an option's argument: joined to the letter, the next
// word, or after --jobs= ; a count from 1 up, for --check and --diff.
TEST(SessionCommandLine, TakesTheNumberOfJobs) {
  // In -rkj8 the letter j takes the rest of the word, so the count is 8. As a separate word the
  // argument is taken even if it begins with a dash, so `-j -4` is an invalid count and not an
  // unknown option. `--jobs=` has an empty argument, which is a different refusal from a missing
  // one.
  const struct {
    std::vector<std::string_view> arguments;
    Action action;
    // Runs from 1 to 256, with 1 when the option is absent. A plain run accepts a count as well,
    // as `-j 4 src` shows; the filter refuses one above 1, since it reads a single program.
    unsigned jobs;
    const char* message;
  } cases[] = {
      {{"--check"}, Action::kCheck, 1, ""},
      {{"--check", "-j", "4"}, Action::kCheck, 4, ""},
      {{"--check", "-j4", "src"}, Action::kCheck, 4, ""},
      {{"-rkj8", "--diff"}, Action::kCheck, 8, ""},
      {{"--jobs=16", "--check"}, Action::kCheck, 16, ""},
      {{"--jobs", "2", "--diff", "-r"}, Action::kCheck, 2, ""},
      {{"--jo", "256", "--check"}, Action::kCheck, 256, ""},
      {{"-j", "1"}, Action::kRun, 1, ""},
      {{"--check", "-j", "0"}, Action::kRefuse, 1, "invalid argument '0' for '-j'"},
      {{"--check", "--jobs=257"}, Action::kRefuse, 1, "invalid argument '257' for '--jobs'"},
      {{"--check", "-j", "-4"}, Action::kRefuse, 1, "invalid argument '-4' for '-j'"},
      {{"--check", "-j", "4x"}, Action::kRefuse, 1, "invalid argument '4x' for '-j'"},
      {{"--check", "--jobs="}, Action::kRefuse, 1, "invalid argument '' for '--jobs'"},
      {{"--check", "-j"}, Action::kRefuse, 1, "option requires an argument -- 'j'"},
      {{"--check", "--jobs"}, Action::kRefuse, 1, "option '--jobs' requires an argument"},
      {{"-j", "4", "src"}, Action::kRun, 4, ""},
      {{"-rkj3"}, Action::kRun, 3, ""},
      {{"-j2", "-"}, Action::kRefuse, 1, "- reads one program: -j N with N above 1 is for runs"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const CommandLine parsed = ParseCommandLine(c.arguments);
    EXPECT_EQ(parsed.action, c.action);
    if (c.action == Action::kRefuse) {
      EXPECT_THAT(parsed.message, ::testing::HasSubstr(c.message));
    } else {
      EXPECT_EQ(parsed.jobs, c.jobs);
    }
  }
}

TEST(SessionCommandLine, TakesTheDialectAsGetoptLongTakesAnArgument) {
  using rules::Dialect;
  // --dialect takes the next word whatever it is, so `--dialect -` is refused for the value - and
  // does not select the filter. Values are matched by case, so XBASE is refused. The shortest cuts
  // that work are --dia and --dif, as --di fits both --dialect and --diff; the message for
  // --di=xbase quotes the word with its value.
  const struct {
    std::vector<std::string_view> arguments;
    Action action;
    // kDbase is what an absent option gives; in the refused rows it is a filler.
    Dialect dialect;
    std::string message;  // a part of it, for refusals
  } cases[] = {
      {{}, Action::kRun, Dialect::kDbase, ""},
      {{"--dialect", "xbase"}, Action::kRun, Dialect::kXbase, ""},
      {{"--dialect=xbase", "--check"}, Action::kCheck, Dialect::kXbase, ""},
      {{"--dia", "xbase", "-"}, Action::kFilter, Dialect::kXbase, ""},
      {{"--lsp", "--dialect=xbase"}, Action::kLanguageServer, Dialect::kXbase, ""},
      {{"--dialect=xbase", "--dialect", "dbase"}, Action::kRun, Dialect::kDbase, ""},  // the last one holds
      {{"--dialect", "-"}, Action::kRefuse, Dialect::kDbase, "invalid argument '-' for '--dialect'"},
      {{"--dialect=XBASE"}, Action::kRefuse, Dialect::kDbase, "valid arguments are 'dbase' and 'xbase'"},
      {{"--dialect="}, Action::kRefuse, Dialect::kDbase, "invalid argument '' for '--dialect'"},
      {{"--dialect"}, Action::kRefuse, Dialect::kDbase, "option '--dialect' requires an argument"},
      {{"--d", "xbase"}, Action::kRefuse, Dialect::kDbase,
       "quorvane: option '--d' is ambiguous; possibilities: '--dialect' '--diff'; see"},
      {{"--di=xbase"}, Action::kRefuse, Dialect::kDbase,
       "quorvane: option '--di=xbase' is ambiguous; possibilities: '--dialect' '--diff'; see"},
      {{"--dia=xbase"}, Action::kRun, Dialect::kXbase, ""},
      {{"--dif", "--dialect", "xbase"}, Action::kCheck, Dialect::kXbase, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const CommandLine parsed = ParseCommandLine(c.arguments);
    EXPECT_EQ(parsed.action, c.action);
    if (c.action == Action::kRefuse) {
      EXPECT_THAT(parsed.message, ::testing::HasSubstr(c.message));
    } else {
      EXPECT_EQ(parsed.dialect, c.dialect);
    }
  }
}

// Each layout option sets its .editorconfig key, said to come from the
// command line, with the value checked as the key checks it.
TEST(SessionCommandLine, TakesTheLayoutOptionsAsTheirEditorConfigKeys) {
  using settings::StyleKey;
  using Setting = std::pair<StyleKey, std::string>;
  // One option can set two keys: --indent=4 gives the style "space" and the size "4", while
  // --indent=tab gives "tab" for both. --unix and --dialect set style keys too, besides the fields
  // the other tests read. Repeating an option replaces its value, so --indent=2 --indent=3 leaves
  // size 3 and no second entry.
  const struct {
    std::vector<std::string_view> arguments;
    Action action;
    // May be listed in any order, as it is sorted before the comparison.
    std::vector<Setting> settings;  // every key the options set
    std::string message;            // a part of it, for refusals
  } cases[] = {
      {{}, Action::kRun, {}, ""},
      {{"--indent", "4"}, Action::kRun, {{StyleKey::kIndentStyle, "space"}, {StyleKey::kIndentSize, "4"}}, ""},
      {{"--indent=tab", "-"}, Action::kFilter, {{StyleKey::kIndentStyle, "tab"}, {StyleKey::kIndentSize, "tab"}}, ""},
      {{"--case-indent=false", "--check"}, Action::kCheck, {{StyleKey::kCaseIndent, "false"}}, ""},
      {{"--routine-indent", "2"}, Action::kRun, {{StyleKey::kRoutineIndent, "2"}}, ""},
      {{"--comment-column=keep"}, Action::kRun, {{StyleKey::kCommentColumn, "keep"}}, ""},
      {{"--preprocessor", "keep"}, Action::kRun, {{StyleKey::kPreprocessor, "keep"}}, ""},
      {{"--continuation=keep"}, Action::kRun, {{StyleKey::kContinuation, "keep"}}, ""},
      {{"--trim-trailing-whitespace=true"}, Action::kRun, {{StyleKey::kTrimTrailingWhitespace, "true"}}, ""},
      {{"--style", "auto", "--lsp"}, Action::kLanguageServer, {{StyleKey::kHabits, "auto"}}, ""},
      {{"--unix", "--dialect=xbase"}, Action::kRun, {{StyleKey::kEndOfLine, "lf"}, {StyleKey::kDialect, "xbase"}}, ""},
      {{"--indent=2", "--indent=3"}, Action::kRun, {{StyleKey::kIndentStyle, "space"}, {StyleKey::kIndentSize, "3"}},
       ""},  // the last one holds
      {{"--indent=9"}, Action::kRefuse, {}, "invalid argument '9' for '--indent'; valid arguments are 1 to 8 and 'tab'"},
      {{"--indent"}, Action::kRefuse, {}, "option '--indent' requires an argument"},
      {{"--case-indent=maybe"}, Action::kRefuse, {}, "valid arguments are true or false"},
      {{"--style=on"}, Action::kRefuse, {}, "invalid argument 'on' for '--style'; valid arguments are auto or off"},
      {{"--r"}, Action::kRefuse, {}, "possibilities: '--recursive' '--routine-indent'"},
      {{"--p", "x.prg"}, Action::kRefuse, {}, "possibilities: '--preprocessor' '--print-style'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const CommandLine parsed = ParseCommandLine(c.arguments);
    EXPECT_EQ(parsed.action, c.action);
    if (c.action == Action::kRefuse) {
      EXPECT_THAT(parsed.message, ::testing::HasSubstr(c.message));
      continue;
    }
    std::vector<Setting> given;
    // Walks all the rows of the key table, not just the keys a case expects, so that an option
    // which sets a key too many fails the test.
    for (const settings::StyleKeyRow& row : settings::StyleKeyRows()) {
      const std::optional<settings::GivenSetting>& setting = parsed.style[settings::IndexOf(row.key)];
      if (!setting) continue;
      // The source is kept with the value, so a setting can be traced to the command line rather
      // than to a file.
      EXPECT_EQ(setting->source.kind, format::SettingSource::Kind::kCommandLine);
      given.emplace_back(row.key, setting->value);
    }
    std::vector<Setting> expected = c.settings;
    // The settings found come in the order of StyleKeyRows, and sorting puts the expected ones in
    // the order of the StyleKey values. The comparison therefore relies on the key table being in
    // ascending StyleKey order; a table in another order would fail the cases that set two keys.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(given, expected);
  }
}

TEST(SessionCommandLine, NamesTheFileOfPrintStyleAndOfTheFilter) {
  // --print-style and --stdin-filename both fill style_file, the first with a file whose style is
  // asked for, the second with the name of the program that arrives on standard input.
  // --stdin-filename is refused without - and with an empty name. --print-style stands alone: a
  // second path and --check are refused with the same message.
  const struct {
    std::vector<std::string_view> arguments;
    Action action;
    std::string file;
    std::string message;  // a part of it, for refusals
  } cases[] = {
      {{"--print-style", "src/a.prg"}, Action::kPrintStyle, "src/a.prg", ""},
      {{"--indent=2", "--print-style=a.prg"}, Action::kPrintStyle, "a.prg", ""},
      {{"--stdin-filename", "src/a.prg", "-"}, Action::kFilter, "src/a.prg", ""},
      {{"--stdin-filename=a.prg"}, Action::kRefuse, "", "--stdin-filename names the file of the program read by -"},
      {{"--stdin-filename=", "-"}, Action::kRefuse, "", "option '--stdin-filename' needs a file's name"},
      {{"--print-style"}, Action::kRefuse, "", "option '--print-style' requires an argument"},
      {{"--print-style", "a.prg", "b.prg"}, Action::kRefuse, "", "--print-style FILE takes no other path"},
      {{"--print-style", "a.prg", "--check"}, Action::kRefuse, "", "--print-style FILE takes no other path"},
      {{"--print-style", "a.prg", "--help"}, Action::kHelp, "a.prg", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const CommandLine parsed = ParseCommandLine(c.arguments);
    EXPECT_EQ(parsed.action, c.action);
    if (c.action == Action::kRefuse) {
      EXPECT_THAT(parsed.message, ::testing::HasSubstr(c.message));
    } else {
      // Help wins over --print-style, but the file already taken stays in the result, so the last
      // row expects a.prg with kHelp.
      EXPECT_EQ(parsed.style_file, c.file);
    }
  }
}

}  // namespace
}  // namespace quorvane::session
