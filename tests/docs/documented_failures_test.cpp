// The report texts and step codes of files/failure_catalogue.h against what
// defines them (the constants and the enum the run raises) and against the
// two documents that list them for the user (docs/stops.md, which the README
// links, and the manual page): each of the four must hold exactly the rows of
// the catalogue.
#include "files/failure_catalogue.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace quorvane::files {
namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << "cannot read " << path;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string ReadSource(const std::string& relative_path) {
  return ReadFile(std::string(QUORVANE_SOURCE_DIR) + "/" + relative_path);
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string StepCode(FailureStep step) {
  char code[8];
  std::snprintf(code, sizeof code, "%04X", static_cast<unsigned>(step));
  return code;
}

struct Listing {
  std::multiset<std::string> texts;
  std::multiset<std::string> step_codes;
};

Listing CatalogueListing() {
  Listing listing;
  for (const FailureTextRow& row : kFailureTexts) listing.texts.emplace(row.text);
  for (const FailureStepRow& row : kFailureSteps) listing.step_codes.insert(StepCode(row.step));
  return listing;
}

// The first cell of every row of the Markdown table under `heading`, up to the
// next heading.
std::vector<std::string> MarkdownTableKeys(const std::string& page, const std::string& heading) {
  std::vector<std::string> keys;
  bool inside = false;
  for (const std::string& line : Lines(page)) {
    if (line.rfind('#', 0) == 0) {
      inside = line == heading;
      continue;
    }
    if (!inside || line.rfind("| ", 0) != 0) continue;
    keys.push_back(line.substr(2, line.find(" |", 2) - 2));
  }
  if (!keys.empty()) keys.erase(keys.begin());  // the header row
  return keys;
}

// The page "When something goes wrong" that the README links.
Listing StopsPageListing() {
  const std::string page = ReadSource("docs/stops.md");
  Listing listing;
  for (const std::string& text : MarkdownTableKeys(page, "## The texts")) listing.texts.insert(text);
  for (const std::string& code : MarkdownTableKeys(page, "## The location")) {
    listing.step_codes.insert(code);
  }
  return listing;
}

// The tag of every .TP paragraph of the manual page's subsection `subsection`
// of DIAGNOSTICS: the `.B` line that follows the `.TP`, with its quotes and
// roff escapes taken off.
std::vector<std::string> ManPageTags(const std::string& page, const std::string& subsection) {
  std::vector<std::string> tags;
  bool in_diagnostics = false, inside = false, tag_next = false;
  for (const std::string& line : Lines(page)) {
    if (line.rfind(".SH ", 0) == 0) {
      in_diagnostics = line == ".SH DIAGNOSTICS";
      inside = false;
      continue;
    }
    if (line.rfind(".SS ", 0) == 0) {
      inside = in_diagnostics && line == ".SS " + subsection;
      continue;
    }
    if (!inside) continue;
    if (line == ".TP") {
      tag_next = true;
      continue;
    }
    if (!tag_next) continue;
    tag_next = false;
    std::string tag = line.rfind(".B ", 0) == 0 ? line.substr(3) : line;
    if (tag.size() >= 2 && tag.front() == '"' && tag.back() == '"') tag = tag.substr(1, tag.size() - 2);
    tag = std::regex_replace(tag, std::regex(R"(\\-)"), "-");
    tag = std::regex_replace(tag, std::regex(R"(\\&)"), "");
    tags.push_back(tag);
  }
  return tags;
}

Listing ManPageListing() {
  const std::string page = ReadFile(QUORVANE_MAN_PAGE);  // configured from docs/quorvane.1.in
  Listing listing;
  for (const std::string& text : ManPageTags(page, "Report texts")) listing.texts.insert(text);
  for (const std::string& code : ManPageTags(page, "Step codes")) listing.step_codes.insert(code);
  return listing;
}

// What the run's headers define: every failure_text constant, the one text
// built at the stop (in its documented form), and every FailureStep value.
Listing HeaderListing() {
  Listing listing;
  const std::string texts = ReadSource("files/failure_texts.h");
  const std::regex constant(R"re(inline constexpr std::string_view k\w+ = "([^"]*)";)re");
  for (auto it = std::sregex_iterator(texts.begin(), texts.end(), constant); it != std::sregex_iterator();
       ++it) {
    listing.texts.insert((*it)[1]);
  }
  listing.texts.insert(UnfinishedRewriteText("NAME", "BACKUP"));

  const std::string steps = ReadSource("files/run_error.h");
  const std::size_t begin = steps.find("enum class FailureStep");
  const std::string body = steps.substr(begin, steps.find("};", begin) - begin);
  const std::regex enumerator(R"(\b[A-Z]\w* = 0x([0-9A-Fa-f]{4}),)");
  for (auto it = std::sregex_iterator(body.begin(), body.end(), enumerator); it != std::sregex_iterator();
       ++it) {
    std::string code = (*it)[1];
    for (char& c : code) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    listing.step_codes.insert(code);
  }
  return listing;
}

// Names each entry missing from `actual` and each one it has beyond `expected`
// (a duplicate counts as one beyond).
void ExpectSameEntries(const std::multiset<std::string>& expected, const std::multiset<std::string>& actual,
                       const std::string& what) {
  for (const std::string& entry : std::set<std::string>(expected.begin(), expected.end())) {
    EXPECT_EQ(actual.count(entry), expected.count(entry)) << what << " \"" << entry << "\" missing or repeated";
  }
  for (const std::string& entry : std::set<std::string>(actual.begin(), actual.end())) {
    EXPECT_EQ(expected.count(entry), actual.count(entry)) << what << " \"" << entry << "\" is not in the catalogue";
  }
}

TEST(DocsFailureCatalogue, EveryRowIsUniqueAndSaysWhatItMeans) {
  const Listing catalogue = CatalogueListing();
  EXPECT_EQ(catalogue.texts.size(), std::set<std::string>(catalogue.texts.begin(), catalogue.texts.end()).size());
  EXPECT_EQ(catalogue.step_codes.size(),
            std::set<std::string>(catalogue.step_codes.begin(), catalogue.step_codes.end()).size());
  for (const FailureTextRow& row : kFailureTexts) {
    EXPECT_FALSE(row.cause.empty()) << row.text;
  }
  for (const FailureStepRow& row : kFailureSteps) {
    EXPECT_FALSE(row.meaning.empty()) << StepCode(row.step);
  }
  EXPECT_EQ(UnfinishedRewriteText("NAME", "BACKUP"), kUnfinishedRewriteTemplate);
}

// The catalogue, the headers that define the texts and the steps, the stops
// page and the manual page hold the same texts and the same step codes.
TEST(DocsFailureCatalogue, HeadersStopsPageAndManPageListExactlyTheCatalogue) {
  const Listing catalogue = CatalogueListing();
  const struct {
    const char* name;
    Listing listing;
  } sources[] = {
      {"files/failure_texts.h and files/run_error.h", HeaderListing()},
      {"docs/stops.md", StopsPageListing()},
      {"the manual page", ManPageListing()},
  };
  for (const auto& source : sources) {
    SCOPED_TRACE(source.name);
    ExpectSameEntries(catalogue.texts, source.listing.texts, "report text");
    ExpectSameEntries(catalogue.step_codes, source.listing.step_codes, "step code");
  }
}

}  // namespace
}  // namespace quorvane::files
