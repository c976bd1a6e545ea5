/*
 * Reads .editorconfig files line by line, keeping the number of each key's line, and finds the
 * line a value came from. Parse sorts a line into section, key, bad or other; IsRoot and
 * ReadKeyLines both use it through ForEachLine, so they agree on where the first section starts.
 * ReadEditorConfigFiles climbs from the program's directory and lists the nearest file first.
 * FindSettingLine depends on that order, and goes through a file's lines backwards because the
 * later line wins.
 */
#include "settings/editorconfig_lines.h"

#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/ascii_case.h"
#include "settings/editorconfig_glob.h"

namespace quorvane::settings {
namespace {

// '\r' is among them so that the CR of a CRLF line end, left over when lines are split at LF, does
// not become part of a value.
constexpr std::string_view kBlanks = " \t\r\f\v";

std::string_view Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

bool SameWords(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t k = 0; k < a.size(); ++k) {
    if (platform::AsciiLower(a[k]) != platform::AsciiLower(b[k])) return false;
  }
  return true;
}

// A value ends at a ';' or '#' after a blank, as EditorConfig's reader cuts
// a comment off the end of a line.
std::string_view WithoutComment(std::string_view value) {
  // Starts at 1 because the character before is looked at. "4 ; note" is cut to "4 ", which the
  // caller trims, and "a;b" stays whole.
  for (std::size_t k = 1; k < value.size(); ++k) {
    if ((value[k] == ';' || value[k] == '#') && (value[k - 1] == ' ' || value[k - 1] == '\t')) {
      return value.substr(0, k);
    }
  }
  return value;
}

// The views point into the text being read, so whatever outlives that text must be copied, as
// ReadKeyLines does.
struct ParsedLine {
  enum class Kind { kOther, kSection, kKey, kBad } kind = Kind::kOther;
  std::string_view key;  // or a section's name
  std::string_view value;
};

ParsedLine Parse(std::string_view raw) {
  const std::string_view line = Trimmed(raw);
  if (line.empty() || line.front() == ';' || line.front() == '#') return {};
  if (line.front() == '[') {
    // The name runs to the last ']', so that "[[ab]]" holds the set "[ab]".
    const std::size_t close = line.rfind(']');
    if (close == std::string_view::npos) return {ParsedLine::Kind::kBad, {}, {}};
    return {ParsedLine::Kind::kSection, line.substr(1, close - 1), {}};
  }
  // The first separator ends the key; a later '=' or ':' belongs to the value.
  const std::size_t separator = line.find_first_of("=:");
  if (separator == std::string_view::npos) return {ParsedLine::Kind::kBad, {}, {}};
  return {ParsedLine::Kind::kKey, Trimmed(line.substr(0, separator)),
          Trimmed(WithoutComment(line.substr(separator + 1)))};
}

template <typename EachLine>
void ForEachLine(std::string_view text, EachLine each) {
  // Numbers start at 1, which leaves 0 free to mean "none" in first_bad_line. A last line without
  // LF is still visited, and an LF at the very end adds no empty line.
  std::size_t number = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    each(text.substr(0, end), ++number);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
}

bool IsRoot(std::string_view text) {
  bool root = false;
  bool in_preamble = true;
  ForEachLine(text, [&](std::string_view raw, std::size_t) {
    const ParsedLine parsed = Parse(raw);
    if (parsed.kind == ParsedLine::Kind::kSection) in_preamble = false;
    if (in_preamble && parsed.kind == ParsedLine::Kind::kKey && SameWords(parsed.key, "root")) {
      // Assigned, not just set, so the last `root` before the first section decides: "true"
      // followed by "false" is no root.
      root = SameWords(parsed.value, "true");
    }
  });
  return root;
}

std::optional<std::string> ReadWhole(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

std::filesystem::path FullProgramPath(const std::string& program) {
  std::error_code error;
  std::filesystem::path full = std::filesystem::absolute(program, error);
  if (error) full = program;
  return full.lexically_normal();
}

KeyLinesOfFile ReadKeyLines(std::string_view text) {
  KeyLinesOfFile read;
  std::vector<EditorConfigLine>& lines = read.lines;
  std::optional<std::string_view> section;
  ForEachLine(text, [&](std::string_view raw, std::size_t number) {
    const ParsedLine parsed = Parse(raw);
    if (parsed.kind == ParsedLine::Kind::kSection) section = parsed.key;
    // Keys before the first section, `root` among them, are not settings of a program and are left
    // out.
    if (section && parsed.kind == ParsedLine::Kind::kKey) {
      lines.push_back({std::string(*section), std::string(parsed.key), std::string(parsed.value), number});
    }
    if (parsed.kind == ParsedLine::Kind::kBad && read.first_bad_line == 0) read.first_bad_line = number;
  });
  return read;
}

std::vector<KeyLinesOfFile> ReadEditorConfigFiles(const std::filesystem::path& program_directory,
                                                  std::filesystem::path* irregular) {
  std::vector<KeyLinesOfFile> files;
  std::filesystem::path directory = program_directory;
  while (true) {
    std::filesystem::path file = directory / ".editorconfig";
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(file, error);
    // status() follows links, so a link to a regular file passes. A missing file does not count as
    // existing, and the walk goes on upward.
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
      if (irregular != nullptr) *irregular = file;
      break;
    }
    if (std::filesystem::is_regular_file(status)) {
      // A file that cannot be opened is taken as empty: it is listed without key lines, and the
      // walk does not stop at it.
      const std::string text = ReadWhole(file).value_or(std::string());
      KeyLinesOfFile read = ReadKeyLines(text);
      read.file = file;
      files.push_back(std::move(read));
      if (IsRoot(text)) break;
    }
    // The parent of the root is the root again, so without this test the loop would not end.
    if (!directory.has_relative_path()) break;  // the root of the file system
    directory = directory.parent_path();
  }
  return files;
}

std::optional<FoundLine> FindSettingLine(const std::vector<KeyLinesOfFile>& files, std::string_view program,
                                         std::string_view key, std::string_view value) {
  // The first pass wants a section that takes the program. The second drops that demand, for a
  // value that was given although SectionMatches finds no such section, so that it can still be
  // traced to a line.
  for (const bool matched_only : {true, false}) {
    for (const KeyLinesOfFile& file : files) {
      const std::string directory = file.file.parent_path().generic_string();
      for (auto line = file.lines.rbegin(); line != file.lines.rend(); ++line) {
        if (!SameWords(line->key, key) || !SameWords(line->value, value)) continue;
        if (matched_only && !SectionMatches(line->section, directory, program)) continue;
        return FoundLine{file.file, line->line};
      }
    }
  }
  return std::nullopt;
}

}  // namespace quorvane::settings
