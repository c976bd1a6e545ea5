/*
 * Turns the program's arguments into one CommandLine: an action with its settings and paths, or a
 * refusal with its message. A loop reads the arguments from left to right, finds long options in a
 * table by their name or a unique beginning of it, stores values as it goes and raises flags for
 * the actions asked for; a bad argument ends it at once. A chain of tests then weighs the flags
 * against each other, so that a conflict is found in whatever order the options came. Layout
 * values are checked here but kept as text, marked as coming from the command line.
 */
#include "session/command_line.h"

#include <quorvane_version.h>

#include <array>
#include <optional>
#include <vector>

#include "files/work_files.h"

namespace quorvane::session {
namespace {

using Action = CommandLine::Action;

// Nothing ties this text to kLongOptions or to the refusals' words: a new option, or a changed
// range such as the 1 to 8 of --indent, has to be written here by hand as well.
constexpr std::string_view kHelp =
    "Usage: quorvane [OPTION]... [PATH]...\n"
    "       quorvane [--unix] [--dialect NAME] [--stdin-filename PATH] -\n"
    "       quorvane --print-style FILE\n"
    "       quorvane [--dialect NAME] --lsp\n"
    "Re-indents dBASE programs (*.prg): each one is copied to its backup (NAME.BAK),\n"
    "then rewritten with three blanks for each open DO WHILE, IF/ELSE and\n"
    "DO CASE/CASE block, one blank after a leading @, and CR LF at the end of every\n"
    "line. A PATH is a directory, whose *.prg files are taken, or one *.prg file;\n"
    "without one, the current directory is taken.\n"
    "\n"
    "  (no option)    re-indent the programs, with the progress screen\n"
    "  -r, --recursive\n"
    "                 take each directory's subdirectories too, depth first (not\n"
    "                 hidden ones, not symbolic links)\n"
    "  --no-backup    make no NAME.BAK: a program that changes is written as a new\n"
    "                 file, flushed and renamed over it (where git keeps the history)\n"
    "  -k, --keep-going\n"
    "                 go on past a program that stops, which is left untouched; the\n"
    "                 stops are listed again at the end, and the exit status is 1\n"
    "  -j N, --jobs N\n"
    "                 work on up to N programs of a directory at once, each with its\n"
    "                 own backup; the output is the same, in the same order\n"
    "  --check        name each file a run would re-indent or stop on, touching\n"
    "                 nothing, and sum them up on standard error\n"
    "  --verbose      with --check, name the files already right too\n"
    "  --diff         like --check, with each change as a unified diff on standard\n"
    "                 output, ready for patch -p1 or git apply\n"
    "  -              re-indent one program from standard input to standard output\n"
    "  --lsp          serve editors as a language server (LSP) on standard input\n"
    "                 and output: formatting, and each stop as a diagnostic\n"
    "  --unix         also end lines at LF, and keep each file's own line ends\n"
    "  --dialect NAME the block rules: dbase (the default: dBASE III's DO WHILE,\n"
    "                 IF/ELSE and DO CASE/CASE, keywords by a line's first letters)\n"
    "                 or xbase (Clipper 5, Harbour, xHarbour, FoxPro: also WHILE,\n"
    "                 FOR/NEXT, SCAN, SWITCH, BEGIN SEQUENCE, TRY, WITH, routines and\n"
    "                 classes, as whole words; ';' lines, comments, #if branches)\n"
    "  --stdin-filename PATH\n"
    "                 with -, the file the program stands for: its .editorconfig\n"
    "                 files give the settings\n"
    "  --print-style FILE\n"
    "                 show the settings in force for FILE and where each came from\n"
    "\n"
    "The layout, each option over the .editorconfig files' key of the same name\n"
    "(docs/style.md):\n"
    "  --indent N|tab blanks a level (1 to 8, 3 if not set), or a tab a level\n"
    "  --case-indent true|false\n"
    "                 CASE and OTHERWISE one unit under their DO CASE, or at it\n"
    "  --routine-indent true|false|tab|N\n"
    "                 xbase: a routine's body one unit in, flat, or at its own offset\n"
    "  --comment-column keep|indent\n"
    "                 comment lines begun in column 1 kept there, or laid out\n"
    "  --preprocessor column1|keep\n"
    "                 '#' lines at column 1, or as written\n"
    "  --continuation indent|keep\n"
    "                 ';' continuation lines one unit deeper, or their offset kept\n"
    "  --trim-trailing-whitespace true|false\n"
    "                 lines of blanks and an @ alone written without the blanks\n"
    "  --style auto|off\n"
    "                 auto: what no setting gives, read from each program's lines\n"
    "\n"
    "  -h, --help     show this text and end\n"
    "      --version  show the version and end\n"
    "\n"
    "Exit status: 0 when the run finished (with --check: nothing would change),\n"
    "1 when it stopped with a report (with --check: some file would change or stop\n"
    "the run), 2 for a wrong argument or path, with nothing touched. quorvane(1) and\n"
    "docs/stops.md beside the README list the reports.\n"
    "\n"
    "Report bugs as the README says under \"Reporting bugs\": README.md, in\n"
    "/usr/share/doc/quorvane/ from the Debian package, beside quorvane.exe in the\n"
    "Windows zip.\n";

// The first line as the title shows it, then GNU's copyright and licence lines.
constexpr std::string_view kVersion =
    "Quorvane " QUORVANE_VERSION "\n"
    "Copyright (C) 2026 the Quorvane authors\n"
    "License MIT: <https://opensource.org/licenses/MIT>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

// An argument as it may be shown: control bytes never reach the terminal.
std::string Shown(std::string_view argument) {
  // A copy, since the argument is a view of the caller's bytes; each control byte becomes one '?',
  // so the length stays the same.
  std::string shown(argument);
  for (char& c : shown) {
    // Without the cast, a byte such as 0xC3 is -61 where char is signed, would count as below
    // 0x20, and names in UTF-8 would be shown as question marks.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  return shown;
}

using settings::StyleKey;

// What an option's argument is.
enum class Argument {
  // The default of a LongOption; such an option is refused when it is written with "=value".
  kNone,
  kDialect,   // --dialect NAME
  kStyleKey,  // a style key's value, as .editorconfig takes it
  kIndent,    // --indent N|tab: indent_style and indent_size at once
  kFile,      // --print-style FILE, --stdin-filename PATH
  kJobs,      // --jobs N
};

// One row of the option table. The action does more than choose what to do: among the kFile
// options it tells --print-style from --stdin-filename, and a kCheck row makes --diff imply
// --check.
struct LongOption {
  std::string_view name;
  Action action;  // kRun for the options that only set how a run reads and writes
  Argument argument = Argument::kNone;
  StyleKey key = StyleKey::kDialect;  // for kStyleKey
};

// The order of the rows is the order in which an ambiguous beginning lists its possibilities. The
// size is written out: a row too many does not compile, but a size too large would silently leave
// rows with empty names at the end.
constexpr std::array<LongOption, 22> kLongOptions = {{
    {"help", Action::kHelp},
    {"version", Action::kVersion},
    {"check", Action::kCheck},
    {"unix", Action::kRun},
    {"dialect", Action::kRun, Argument::kDialect},
    {"verbose", Action::kRun},
    {"diff", Action::kCheck},  // implies --check
    {"recursive", Action::kRun},
    {"lsp", Action::kLanguageServer},
    {"indent", Action::kRun, Argument::kIndent},
    {"case-indent", Action::kRun, Argument::kStyleKey, StyleKey::kCaseIndent},
    {"routine-indent", Action::kRun, Argument::kStyleKey, StyleKey::kRoutineIndent},
    {"comment-column", Action::kRun, Argument::kStyleKey, StyleKey::kCommentColumn},
    {"preprocessor", Action::kRun, Argument::kStyleKey, StyleKey::kPreprocessor},
    {"continuation", Action::kRun, Argument::kStyleKey, StyleKey::kContinuation},
    {"trim-trailing-whitespace", Action::kRun, Argument::kStyleKey, StyleKey::kTrimTrailingWhitespace},
    {"style", Action::kRun, Argument::kStyleKey, StyleKey::kHabits},
    {"print-style", Action::kPrintStyle, Argument::kFile},
    {"stdin-filename", Action::kFilter, Argument::kFile},
    {"no-backup", Action::kRun},
    {"keep-going", Action::kRun},
    {"jobs", Action::kRun, Argument::kJobs},
}};

// Assigns the key's slot, so when an option is given twice the last one holds. The source has no
// file and no line, hence the empty name and 0.
void SetFromCommandLine(settings::GivenSettings& style, StyleKey key, std::string_view value) {
  style[settings::IndexOf(key)] =
      settings::GivenSetting{std::string(value), {format::SettingSource::Kind::kCommandLine, {}, 0}};
}

// A style key's value as the option takes it, or the refusal's words.
// -j N: a count from 1 to files::kMostJobs, in decimal digits only.
std::optional<std::string> SetJobs(CommandLine& result, std::string_view value, std::string_view option) {
  // Worked out digit by digit: "12" gives 1, then 1 * 10 + 2 = 12. At most three characters are
  // taken, so the number cannot pass 999 and the sum cannot overflow, however long the argument.
  // Leading zeros are allowed: "007" is 7.
  unsigned jobs = 0;
  bool fits = !value.empty() && value.size() <= 3;
  for (const char digit : value) {
    fits = fits && digit >= '0' && digit <= '9';
    if (fits) jobs = jobs * 10 + static_cast<unsigned>(digit - '0');
  }
  // An empty value or a stray character clears `fits`, and "0" is caught by its value; `result` is
  // not touched on a refusal.
  if (!fits || jobs == 0 || jobs > files::kMostJobs) {
    return "invalid argument '" + Shown(value) + "' for '" + std::string(option) + "'; give a number of jobs from 1 to " +
           std::to_string(files::kMostJobs);
  }
  result.jobs = jobs;
  return std::nullopt;
}

// Checks a layout option's value and stores it in `style`. Gives nothing when it was taken, else
// the words for Refusal, with `style` left as it was.
std::optional<std::string> SetStyleKey(settings::GivenSettings& style, const LongOption& option,
                                       std::string_view value) {
  // A scratch style: applying the value to it shows whether the value is valid. What is stored
  // below is the text as given, and this style is dropped.
  format::Style tried;
  if (option.argument == Argument::kIndent) {
    // "tab", or a number of blanks a level.
    if (!settings::RowOf(StyleKey::kIndentSize).apply(value, tried)) {
      return "invalid argument '" + Shown(value) + "' for '--indent'; valid arguments are 1 to 8 and 'tab'";
    }
    // One option fills two keys, so that a size from the command line is not paired with an indent
    // style from elsewhere: "--indent 4" stores "space" and "4".
    SetFromCommandLine(style, StyleKey::kIndentStyle,
                       tried.unit.kind == format::IndentKind::kTab ? "tab" : "space");
    SetFromCommandLine(style, StyleKey::kIndentSize, value);
    return std::nullopt;
  }
  // The table row both judges the value and supplies the list of accepted ones for the message.
  const settings::StyleKeyRow& row = settings::RowOf(option.key);
  if (!row.apply(value, tried)) {
    return "invalid argument '" + Shown(value) + "' for '--" + std::string(option.name) + "'; valid arguments are " +
           std::string(row.accepted);
  }
  SetFromCommandLine(style, option.key, value);
  return std::nullopt;
}

// Starts from a fresh CommandLine, so nothing parsed before the bad argument is passed on with the
// refusal.
CommandLine Refusal(std::string what) {
  CommandLine refused;
  refused.action = Action::kRefuse;
  refused.message = "quorvane: " + what + "; see 'quorvane --help'";
  return refused;
}

// The options `written` names (without its "--"): the one whose whole name
// it is, or every one whose name it begins; more than one is ambiguous.
std::vector<const LongOption*> FindLongOptions(std::string_view written) {
  // The pointers lead into the constant table and stay valid. "dif" finds --diff alone, while "di"
  // finds --dialect and --diff. An empty `written` would begin every name, so the caller keeps it
  // out.
  std::vector<const LongOption*> found;
  for (const LongOption& option : kLongOptions) {
    // A whole name wins at once, dropping longer names already found, so an option stays usable
    // even if another one's name begins with it.
    if (option.name == written) return {&option};
    if (option.name.starts_with(written)) found.push_back(&option);
  }
  return found;
}

// As getopt_long says it: "option '--d' is ambiguous; possibilities:
// '--dialect' '--diff'".
std::string Ambiguity(std::string_view argument, const std::vector<const LongOption*>& candidates) {
  std::string what = "option '" + Shown(argument) + "' is ambiguous; possibilities:";
  for (const LongOption* candidate : candidates) what += " '--" + std::string(candidate->name) + "'";
  return what;
}

}  // namespace

// An argument that cannot be read is refused where it stands, even after --help; conflicts between
// valid options wait until the loop is done, where --help and --version come before them.
CommandLine ParseCommandLine(std::span<const std::string_view> arguments) {
  CommandLine result;
  bool help = false;
  bool version = false;
  bool check = false;
  bool filter = false;
  bool language_server = false;
  bool print_style = false;
  bool stdin_filename = false;
  bool options_ended = false;
  for (std::size_t at = 0; at < arguments.size(); ++at) {
    const std::string_view argument = arguments[at];
    // The first "--" is dropped and what follows is taken as paths, a second "--" included. A lone
    // "-" still means standard input, as its test does not look at options_ended.
    if (!options_ended && argument == "--") {
      options_ended = true;
    } else if (argument == "-") {
      filter = true;
    } else if (!options_ended && argument == "/?") {
      help = true;
    } else if (!options_ended && argument.starts_with("--")) {
      const std::string_view body = argument.substr(2);
      // Without '=', find gives npos and the name is the whole body. For "--=x" the name is empty,
      // and the option is reported as unrecognized.
      const std::string_view name = body.substr(0, body.find('='));
      const std::vector<const LongOption*> options =
          name.empty() ? std::vector<const LongOption*>{} : FindLongOptions(name);
      if (options.empty()) return Refusal("unrecognized option '" + Shown(argument) + "'");
      if (options.size() > 1) return Refusal(Ambiguity(argument, options));
      const LongOption* option = options.front();
      if (option->argument != Argument::kNone) {
        // As getopt_long: "--dialect=xbase" or "--dialect xbase".
        std::string_view value;
        // The sizes differ exactly when there was an '='. "--stdin-filename=" therefore has an
        // empty value, which is refused below, and does not take the next argument.
        if (name.size() != body.size()) {
          value = body.substr(name.size() + 1);
        } else if (at + 1 < arguments.size()) {
          // The next argument is the value whatever it looks like: "--dialect --check" is refused
          // for a dialect named "--check". Moving `at` on keeps it from being read again as an
          // option.
          value = arguments[++at];
        } else {
          return Refusal("option '--" + std::string(option->name) + "' requires an argument");
        }
        if (option->argument == Argument::kJobs) {
          if (const std::optional<std::string> refused = SetJobs(result, value, "--jobs")) return Refusal(*refused);
          continue;
        }
        if (option->argument == Argument::kFile) {
          if (value.empty()) return Refusal("option '--" + std::string(option->name) + "' needs a file's name");
          // Both file options share this field; giving the two together is refused after the loop,
          // so it cannot be unclear which one it belongs to.
          result.style_file = value;
          print_style |= option->action == Action::kPrintStyle;
          stdin_filename |= option->action == Action::kFilter;
          continue;
        }
        // Jobs and files are dealt with above, so what is left here besides the dialect is
        // --indent and the style keys.
        if (option->argument != Argument::kDialect) {
          if (const std::optional<std::string> refused = SetStyleKey(result.style, *option, value)) {
            return Refusal(*refused);
          }
          continue;
        }
        const std::optional<rules::Dialect> dialect = rules::DialectNamed(value);
        if (!dialect) {
          return Refusal("invalid argument '" + Shown(value) +
                         "' for '--dialect'; valid arguments are 'dbase' and 'xbase'");
        }
        // Kept twice: as the parsed dialect, and as a setting that can be weighed against other
        // sources for each program. --unix does the same with line ends.
        result.dialect = *dialect;
        SetFromCommandLine(result.style, StyleKey::kDialect, value);
        continue;
      }
      if (name.size() != body.size()) {
        return Refusal("option '--" + std::string(option->name) + "' doesn't allow an argument");
      }
      help |= option->action == Action::kHelp;
      version |= option->action == Action::kVersion;
      check |= option->action == Action::kCheck;
      language_server |= option->action == Action::kLanguageServer;
      // Compared with the table's name, not with what was typed, so a shortened "--un" works too.
      if (option->name == "unix") {
        result.line_ends = files::LineEnds::kUnix;
        SetFromCommandLine(result.style, StyleKey::kEndOfLine, "lf");
      }
      if (option->name == "verbose") result.verbose = true;
      if (option->name == "diff") result.diff = true;
      if (option->name == "recursive") result.recursive = true;
      if (option->name == "keep-going") result.keep_going = true;
      // As quorvane_backup = false in every program's settings, over what .editorconfig says.
      if (option->name == "no-backup") {
        result.no_backup = true;
        SetFromCommandLine(result.style, StyleKey::kBackup, "false");
      }
    } else if (!options_ended && argument.size() > 1 && argument.front() == '-') {
      // Letters may be joined: "-rk" is "-r -k". An unknown letter refuses the whole command line.
      const std::string_view letters = argument.substr(1);
      for (std::size_t place = 0; place < letters.size(); ++place) {
        const char letter = letters[place];
        if (letter == 'j') {
          // As getopt: "-j4", "-kj 4"; the rest of the word, or the next argument.
          std::string_view value = letters.substr(place + 1);
          if (value.empty()) {
            if (at + 1 >= arguments.size()) return Refusal("option requires an argument -- 'j'");
            value = arguments[++at];
          }
          if (const std::optional<std::string> refused = SetJobs(result, value, "-j")) return Refusal(*refused);
          // The value used up the rest of the word, so its digits must not be read as letters. In
          // "-j4k" the value is "4k", which is refused.
          break;
        } else if (letter == 'h') {
          help = true;
        } else if (letter == 'r') {
          result.recursive = true;
        } else if (letter == 'k') {
          result.keep_going = true;
        } else {
          return Refusal("invalid option -- '" + Shown(std::string_view(&letter, 1)) + "'");
        }
      }
    } else {
      // An empty argument lands here too, as an empty path.
      result.paths.emplace_back(argument);
    }
  }
  // The order matters: each test relies on those before it having failed. If none holds, the
  // action stays the one `result` began with.
  if (help) {
    result.action = Action::kHelp;
  } else if (version) {
    result.action = Action::kVersion;
  } else if (print_style && (check || filter || language_server || stdin_filename || !result.paths.empty() ||
                             result.recursive)) {
    return Refusal("--print-style FILE takes no other path and no other action");
  } else if (print_style) {
    result.action = Action::kPrintStyle;
  } else if (stdin_filename && !filter) {
    // Comes after the --print-style tests, so that pair gets their message.
    return Refusal("--stdin-filename names the file of the program read by -");
  } else if (language_server && (check || filter)) {
    // --diff raises `check` as well, so `diff` is asked first in order to name the option that was
    // given.
    return Refusal(std::string(filter ? "-" : result.diff ? "--diff" : "--check") +
                   " and --lsp cannot be used together");
  } else if (language_server && !result.paths.empty()) {
    return Refusal("--lsp reads standard input and takes no path ('" + Shown(result.paths.front()) + "')");
  } else if (language_server && result.recursive) {
    return Refusal("--lsp and --recursive cannot be used together");
  } else if (language_server) {
    result.action = Action::kLanguageServer;
  } else if (check && filter) {
    return Refusal(std::string(result.diff ? "--diff" : "--check") + " and - cannot be used together");
  } else if (filter && !result.paths.empty()) {
    return Refusal("- reads standard input and takes no path ('" + Shown(result.paths.front()) + "')");
  } else if (filter && result.recursive) {
    return Refusal("- and --recursive cannot be used together");
  } else if (result.jobs > 1 && filter) {
    // "-j 1" with "-" passes, since it asks for nothing beyond the one program.
    return Refusal("- reads one program: -j N with N above 1 is for runs, --check and --diff");
  } else if (check) {
    result.action = Action::kCheck;
  } else if (filter) {
    result.action = Action::kFilter;
  }
  return result;
}

std::string_view HelpText() { return kHelp; }
std::string_view VersionText() { return kVersion; }

}  // namespace quorvane::session
