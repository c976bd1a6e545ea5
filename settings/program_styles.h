#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "settings/style_settings.h"

namespace quorvane::settings {

// The styles of the programs of one command: the command line's settings,
// the same for all, over each program's .editorconfig files. A run settles
// every program it will take before it touches any, so that a value it
// cannot use refuses the whole command; what was settled is kept for the
// run to take.
class ProgramStyles {
 public:
  using EditorConfigReader = std::function<std::variant<GivenSettings, SettingRefusal>(const std::string& program)>;

  explicit ProgramStyles(GivenSettings command_line, EditorConfigReader read_editorconfig);

  // The style of `program` (a path as the run names it), settled once and
  // kept; the refusal of a value a key does not take.
  std::variant<SettledStyle, SettingRefusal> Settle(const std::string& program);

  // The style of `program` for the run: the one settled before; for one
  // never settled, settled now, and the command line's alone if its files
  // refuse (the run checked every program it meant to take).
  SettledStyle For(const std::string& program);

  // The command line's settings over the default, no file read.
  SettledStyle CommandLineStyle() const;

  // Settles every program a run would find in the directory of
  // `directory_part` ("" for the current one, "src/"): each "*.prg" regular
  // file that is not hidden, when any .editorconfig file is there or above.
  // Gives the refusals, one a program.
  std::vector<SettingRefusal> SettleDirectory(const std::string& directory_part);

 private:
  GivenSettings command_line_;
  EditorConfigReader read_editorconfig_;
  std::map<std::string, SettledStyle, std::less<>> settled_;
  // Whether a directory or one above it holds an .editorconfig file; a
  // program in one that does not has the command line's style, no file read.
  std::map<std::string, bool, std::less<>> directory_has_files_;
  bool DirectoryHasFiles(const std::string& program);
};

}  // namespace quorvane::settings
