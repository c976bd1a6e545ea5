/*
 * Settles the style of each program once and keeps it under the program's name. Settle looks in
 * settled_, then asks DirectoryHasFiles, and goes on to read_editorconfig_ and SettleStyle when
 * there are files to read. Refusals are not kept, so asking again reads again; For answers one
 * with the command line's style. SettleDirectory calls Settle for a directory's programs ahead of
 * the run, which then finds their styles ready.
 */
#include "settings/program_styles.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/ascii_case.h"
#include "settings/editorconfig_lines.h"

namespace quorvane::settings {

ProgramStyles::ProgramStyles(GivenSettings command_line, EditorConfigReader read_editorconfig)
    : command_line_(std::move(command_line)), read_editorconfig_(std::move(read_editorconfig)) {}

bool ProgramStyles::DirectoryHasFiles(const std::string& program) {
  const std::string directory = FullProgramPath(program).parent_path().string();
  // Keyed by the whole directory, so the programs of one directory share a single walk up the
  // tree.
  const auto known = directory_has_files_.find(directory);
  if (known != directory_has_files_.end()) return known->second;
  std::filesystem::path irregular;
  // An irregular .editorconfig counts as a file here; otherwise the program would quietly get the
  // command line's style and the reader would have no chance to refuse.
  const bool has_files = !ReadEditorConfigFiles(directory, &irregular).empty() || !irregular.empty();
  directory_has_files_.emplace(directory, has_files);
  return has_files;
}

std::variant<SettledStyle, SettingRefusal> ProgramStyles::Settle(const std::string& program) {
  if (const auto known = settled_.find(program); known != settled_.end()) return known->second;
  if (!DirectoryHasFiles(program)) return settled_.emplace(program, CommandLineStyle()).first->second;
  std::variant<GivenSettings, SettingRefusal> files = read_editorconfig_(program);
  if (const SettingRefusal* refused = std::get_if<SettingRefusal>(&files)) return *refused;
  std::variant<SettledStyle, SettingRefusal> settled = SettleStyle(command_line_, std::get<GivenSettings>(files));
  if (const SettledStyle* style = std::get_if<SettledStyle>(&settled)) settled_.emplace(program, *style);
  return settled;
}

SettledStyle ProgramStyles::For(const std::string& program) {
  const std::variant<SettledStyle, SettingRefusal> settled = Settle(program);
  if (const SettledStyle* style = std::get_if<SettledStyle>(&settled)) return *style;
  return CommandLineStyle();
}

SettledStyle ProgramStyles::CommandLineStyle() const {
  // The command line's values were checked as it was parsed.
  return std::get<SettledStyle>(SettleStyle(command_line_, GivenSettings{}));
}

namespace {

bool NamesAProgram(const std::string& name) {
  // The size test keeps the subtraction below from wrapping round. "Main.PRG" is taken as well as
  // "main.prg", but ".prg" is a hidden name.
  if (name.empty() || name.front() == '.' || name.size() < 4) return false;
  const std::string_view extension = std::string_view(name).substr(name.size() - 4);
  return extension[0] == '.' && platform::AsciiLower(extension[1]) == 'p' &&
         platform::AsciiLower(extension[2]) == 'r' && platform::AsciiLower(extension[3]) == 'g';
}

}  // namespace

std::vector<SettingRefusal> ProgramStyles::SettleDirectory(const std::string& directory_part) {
  std::vector<SettingRefusal> refusals;
  const std::string directory = directory_part.empty() ? "." : directory_part;
  // "a.prg" need not exist; the name is there because DirectoryHasFiles looks at the parent of the
  // path it gets.
  if (!DirectoryHasFiles((std::filesystem::path(directory) / "a.prg").string())) return refusals;
  std::error_code error;
  std::filesystem::directory_iterator entries(directory, error);
  if (error) return refusals;  // the run itself says why it cannot list it
  std::vector<std::string> names;
  for (const std::filesystem::directory_entry& entry : entries) {
    std::string name = entry.path().filename().string();
    // is_regular_file follows links, so a link to a program has to be ruled out by a test of its
    // own.
    if (NamesAProgram(name) && entry.is_regular_file(error) && !entry.is_symlink(error)) names.push_back(std::move(name));
  }
  // In the run's order; a bad line that many programs meet told once.
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    // Uses `directory_part`, not `directory`: for the current directory the key is then "a.prg",
    // not "./a.prg". settled_ compares names as text, so another spelling would be settled afresh.
    const std::variant<SettledStyle, SettingRefusal> settled = Settle(directory_part + name);
    const SettingRefusal* refused = std::get_if<SettingRefusal>(&settled);
    if (refused == nullptr) continue;
    const bool told = std::any_of(refusals.begin(), refusals.end(),
                                  [&](const SettingRefusal& before) { return before.message == refused->message; });
    if (!told) refusals.push_back(*refused);
  }
  return refusals;
}

}  // namespace quorvane::settings
