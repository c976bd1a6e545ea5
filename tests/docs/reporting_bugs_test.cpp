// Where --help and the manual page send a user with a bug: the README's
// section "Reporting bugs". The section must be there under that heading, or
// both point at nothing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "session/command_line.h"

namespace quorvane {
namespace {

using ::testing::HasSubstr;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << "cannot read " << path;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The lines after the Markdown heading `heading`, up to the next heading of
// any level; empty when there is no such heading.
std::string ReadmeSection(const std::string& readme, const std::string& heading) {
  std::istringstream in(readme);
  std::string section;
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind('#', 0) == 0) {
      if (inside) break;
      inside = line == heading;
      continue;
    }
    if (inside) section += line + "\n";
  }
  return section;
}

// The text of the manual page's section `name`, up to the next .SH.
std::string ManPageSection(const std::string& page, const std::string& name) {
  const std::size_t begin = page.find("\n.SH " + name + "\n");
  if (begin == std::string::npos) return "";
  const std::size_t body = begin + name.size() + 6;
  return page.substr(body, page.find("\n.SH ", body) - body);
}

TEST(DocsReportingBugs, HelpAndManPagePointToTheReadmeSectionThatIsThere) {
  const std::string readme = ReadFile(std::string(QUORVANE_SOURCE_DIR) + "/README.md");
  const std::string section = ReadmeSection(readme, "## Reporting bugs");
  EXPECT_THAT(section, HasSubstr("quorvane --version")) << "the section says what a report should hold";

  const std::string help(session::HelpText());
  EXPECT_THAT(help.substr(help.rfind("\n\n") + 2), HasSubstr("\"Reporting bugs\""))
      << "the help's last paragraph names the section";
  EXPECT_THAT(ManPageSection(ReadFile(QUORVANE_MAN_PAGE), "REPORTING BUGS"), HasSubstr("Reporting bugs"));
}

}  // namespace
}  // namespace quorvane
