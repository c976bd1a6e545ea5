#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane::settings {

// One "key = value" line of an .editorconfig file, inside a section.
struct EditorConfigLine {
  std::string section;  // between the brackets of the section it is in
  std::string key;      // as written, blanks trimmed
  std::string value;    // as written, blanks and a trailing comment trimmed
  std::size_t line = 0;
};

// The key lines of one .editorconfig file's sections, in file order.
struct KeyLinesOfFile {
  std::filesystem::path file;
  std::vector<EditorConfigLine> lines;
  std::size_t first_bad_line = 0;  // a line neither blank, comment, section nor key; 0 for none
};

// A program's whole path, with no "." or ".." steps, as EditorConfig wants it.
std::filesystem::path FullProgramPath(const std::string& program);

KeyLinesOfFile ReadKeyLines(std::string_view text);

// The .editorconfig files a program's settings come from, nearest first,
// with their key lines: its directory's and each above it, up to and with
// the first that says `root = true` before its first section. An
// .editorconfig that is there but not a regular file (a FIFO, a directory,
// a link to one) is not opened: its path goes to `irregular`, when given, and
// the walk ends there.
std::vector<KeyLinesOfFile> ReadEditorConfigFiles(const std::filesystem::path& program_directory,
                                                  std::filesystem::path* irregular = nullptr);

// The line a winning value was read from: in the nearest file that sets
// `key` to `value` (both without regard to ASCII case) in a section that
// takes `program` (its whole path, '/' between names), its last such line;
// failing that, the last such line of the nearest file in any section.
// EditorConfig's library gives the values, not where they were written.
struct FoundLine {
  std::filesystem::path file;
  std::size_t line = 0;
};
std::optional<FoundLine> FindSettingLine(const std::vector<KeyLinesOfFile>& files, std::string_view program,
                                         std::string_view key, std::string_view value);

}  // namespace quorvane::settings
