// Our reader's section matching against EditorConfig's own `editorconfig`
// command (Debian's package editorconfig), on a generated table of sections
// and paths: every pair must agree. Windows reads .editorconfig files with
// this reader alone.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "settings/editorconfig_glob.h"
#include "support/temp_directory.h"

namespace quorvane::settings {
namespace {

namespace fs = std::filesystem;

// A section's position here is its number k, used both for its key in the config and to look up
// the command's answer.
const std::vector<std::string> kSections = {
    "*",          "*.prg",         "*.{prg,PRG}",     "src/**.prg",    "/src/*.prg",      "**/lib/*.prg",
    "a?.prg",     "[ab]*.prg",     "[!a]*.prg",       "[a-c].prg",     "{a,b{c,d}}.prg",  "v{1..10}.prg",
    "v{-3..3}.prg", "src/*",       "**.prg",          "*.[pP][rR][gG]", "{single}.prg",   "src/**/x.prg",
    "[a/b].prg",  "{,x}a.prg",     "src/deep/*.prg",  "deep/*.prg",     "\\[ab\\].prg",   "*.pr?",
    "{a,}.prg",   "{v1..3}.prg",   "lib/**",          "/*.prg",         "{src,lib}/**.prg", "[^a]*.prg",
};

// These are only names to match; no such files are created. Several sit on the edge of a pattern,
// such as v10.prg and v11.prg for {1..10}, or {single}.prg for braces without a comma.
const std::vector<std::string> kPaths = {
    "a.prg",       "b.PRG",         "ab.prg",     "src/a.prg",  "src/deep/a.prg", "src/x.prg",   "src/deep/x.prg",
    "lib/a.prg",   "x/lib/a.prg",   "v2.prg",     "v10.prg",    "v11.prg",        "v-2.prg",     "bd.prg",
    "{single}.prg", "c.Prg",        "xa.prg",     "deep/a.prg", "c.prg",          "[ab].prg",    "v1..3.prg",
    "lib/x/y.prg", "src/lib/a.prg", "d.prx",      "b.prg",
};

// The section numbers `editorconfig` finds for `path`: each section sets s<k>.
std::set<std::size_t> CommandsSections(const fs::path& path) {
  std::set<std::size_t> sections;
  // The single quotes keep the shell from expanding names such as [ab].prg, so a path in the table
  // must not contain a single quote itself.
  const std::string command = "editorconfig '" + path.string() + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return sections;
  char line[256];
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    std::string text(line);
    if (text.size() > 1 && text[0] == 's' && text.find('=') != std::string::npos) {
      // For "s12=1" the equals sign is at index 3, so two characters are taken from index 1,
      // giving section 12.
      sections.insert(std::stoul(text.substr(1, text.find('=') - 1)));
    }
  }
  pclose(pipe);
  return sections;
}

TEST(SettingsEditorConfigDifferential, SectionsMatchAsEditorConfigsOwnCommandMatchesThem) {
  // Asserted first, because without the command every expected set would be empty.
  ASSERT_EQ(std::system("command -v editorconfig >/dev/null 2>&1"), 0)
      << "needs Debian's package editorconfig (tools/install-build-deps.sh installs it)";
  testing::TempDirectory dir;
  // Links in the temporary path are resolved once, so the command and our reader are given the
  // same directory.
  const fs::path tree = fs::canonical(dir.path());
  // Marking this file as root stops the command from also reading configs in parent directories.
  std::string config = "root = true\n";
  for (std::size_t k = 0; k < kSections.size(); ++k) {
    // Each section sets a key of its own; with a shared key a later match would override an
    // earlier one and hide it.
    config += "[" + kSections[k] + "]\ns" + std::to_string(k) + " = 1\n";
  }
  testing::WriteBytes(tree / ".editorconfig", config);
  for (const std::string& path : kPaths) {
    // One run of the command per path answers for all sections at once.
    const std::set<std::size_t> expected = CommandsSections(tree / path);
    for (std::size_t k = 0; k < kSections.size(); ++k) {
      SCOPED_TRACE("[" + kSections[k] + "] against " + path);
      // Equality checks both directions: a match the command lacks fails just as a missed one
      // does.
      EXPECT_EQ(SectionMatches(kSections[k], tree.generic_string(), (tree / path).generic_string()),
                expected.count(k) == 1);
    }
  }
}

}  // namespace
}  // namespace quorvane::settings
