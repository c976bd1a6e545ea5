#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "files/line_ends.h"
#include "rules/dialect.h"
#include "settings/style_settings.h"

namespace quorvane::session {

// What the command line asks for. Without arguments: the plain run, as it
// always was; no option ever changes which files a plain run takes.
struct CommandLine {
  enum class Action {
    kRun,      // re-indent the *.prg files of the paths (no path: the current directory)
    kCheck,    // --check: say what a run would do, touching nothing
    kFilter,   // -: one program from standard input to standard output
    kLanguageServer,  // --lsp: a language server on standard input and output
    kPrintStyle,  // --print-style FILE: the settings in force for FILE and where each came from
    kHelp,     // -h, --help (and /?)
    kVersion,  // --version
    kRefuse,   // anything else: `message` says what was wrong
  };
  Action action = Action::kRun;
  files::LineEnds line_ends = files::LineEnds::kDos;  // --unix: kUnix
  rules::Dialect dialect = rules::Dialect::kDbase;    // --dialect NAME
  bool verbose = false;                               // --verbose: --check names files already right
  bool diff = false;                                  // --diff: --check gives the changes as a patch
  bool recursive = false;                             // -r, --recursive: subdirectories too
  bool no_backup = false;   // --no-backup (also in `style`, as quorvane_backup = false)
  bool keep_going = false;  // -k, --keep-going: a program that stops is passed over, the run goes on
  unsigned jobs = 1;        // -j N, --jobs N: programs of a directory in work at once
  // The style's settings the options give (--indent, --case-indent, ...;
  // --dialect and --unix among them), each said to come from the command line.
  settings::GivenSettings style;
  // --stdin-filename PATH: the file the filter's program stands for, whose
  // .editorconfig files give its settings; --print-style FILE: the file.
  std::string style_file;
  // The directories and program files to work on, as given; none is the
  // current directory.
  std::vector<std::string> paths;
  std::string message;
};

// The arguments after the program's name, parsed the way getopt_long does:
// long options may be shortened to any unambiguous prefix ("--ch"), "--"
// ends the options, and "-" alone is an operand.
CommandLine ParseCommandLine(std::span<const std::string_view> arguments);

// The usage text of --help, ending with where to report bugs; the text of
// --version: the name and version as the title shows them, then the copyright
// and the licence.
std::string_view HelpText();
std::string_view VersionText();

}  // namespace quorvane::session
