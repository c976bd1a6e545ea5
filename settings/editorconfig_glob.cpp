/*
 * Tests whether a section name takes a path by turning the name into a regular expression.
 * SectionMatches writes the escaped directory, puts a lead before the section name and lets
 * Translate append the rest; Translate calls itself for the inside of braces. A number range
 * becomes a capture group, its bounds are queued in Translation, and the captured digits are
 * compared with them after the match. Group and bounds are paired by position alone, so both must
 * be added in the same order.
 */
#include "settings/editorconfig_glob.h"

#include <charconv>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace quorvane::settings {
namespace {

struct NumberRange {
  long long low = 0;
  long long high = 0;
};

// A glob made into an ECMAScript regular expression, with the ranges of its
// {N..M} groups, which a regular expression cannot say, in group order.
struct Translation {
  std::string expression;
  std::vector<NumberRange> ranges;
};

void AppendPlain(std::string& expression, char c) {
  if (std::string_view(".^$|()[]{}*+?\\/").find(c) != std::string_view::npos) expression += '\\';
  expression += c;
}

// Where the brace opened at `open` closes, `\` escapes passed over; npos
// when it never does.
std::size_t ClosingBrace(std::string_view glob, std::size_t open) {
  int depth = 0;
  for (std::size_t k = open; k < glob.size(); ++k) {
    if (glob[k] == '\\') {
      ++k;
    } else if (glob[k] == '{') {
      ++depth;
    } else if (glob[k] == '}' && --depth == 0) {
      return k;
    }
  }
  return std::string_view::npos;
}

// The words of a brace's inside, split at its own commas.
std::vector<std::string_view> Alternatives(std::string_view inside) {
  std::vector<std::string_view> words;
  int depth = 0;
  std::size_t start = 0;
  for (std::size_t k = 0; k < inside.size(); ++k) {
    if (inside[k] == '\\') {
      ++k;
    } else if (inside[k] == '{') {
      ++depth;
    } else if (inside[k] == '}') {
      --depth;
    } else if (inside[k] == ',' && depth == 0) {
      words.push_back(inside.substr(start, k - start));
      start = k + 1;
    }
  }
  words.push_back(inside.substr(start));
  return words;
}

// The whole text has to be the number. from_chars takes no leading '+', so that is dropped first;
// "", "+", "7a" and a number too big for long long give none.
std::optional<long long> WholeNumber(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  long long number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return number;
}

// "{3..12}": the two ends, or none for any other brace.
std::optional<NumberRange> RangeOf(std::string_view inside) {
  const std::size_t dots = inside.find("..");
  if (dots == std::string_view::npos) return std::nullopt;
  const std::optional<long long> low = WholeNumber(inside.substr(0, dots));
  const std::optional<long long> high = WholeNumber(inside.substr(dots + 2));
  if (!low || !high) return std::nullopt;
  return NumberRange{*low, *high};
}

void Translate(std::string_view glob, Translation& out) {
  std::string& expression = out.expression;
  for (std::size_t k = 0; k < glob.size(); ++k) {
    const char c = glob[k];
    if (c == '\\' && k + 1 < glob.size()) {
      AppendPlain(expression, glob[++k]);
    } else if (c == '/' && glob.substr(k, 4) == "/**/") {
      expression += "(?:/|/.*/)";  // "a/**/b" takes "a/b" too
      k += 3;
    } else if (c == '*' && k + 1 < glob.size() && glob[k + 1] == '*') {
      expression += ".*";
      ++k;
    } else if (c == '*') {
      expression += "[^/]*";
    } else if (c == '?') {
      expression += "[^/]";
    } else if (c == '[') {
      const std::size_t close = glob.find(']', k + 1);
      const std::string_view inside =
          close == std::string_view::npos ? std::string_view() : glob.substr(k + 1, close - k - 1);
      // Only the bracket is made plain here; the characters after it go through the loop as usual,
      // so a '*' among them is still a wildcard.
      if (close == std::string_view::npos || inside.find('/') != std::string_view::npos) {
        AppendPlain(expression, c);  // no set: a plain bracket
        continue;
      }
      expression += '[';
      std::size_t at = 0;
      if (!inside.empty() && inside.front() == '!') {
        expression += '^';
        at = 1;
      }
      for (; at < inside.size(); ++at) {
        if (inside[at] == '\\' && at + 1 < inside.size()) ++at;
        // '-' is left as it is so that "a-z" stays a range, while '^' is escaped because in a
        // section name '!' is what negates a set.
        if (std::string_view("\\^[]").find(inside[at]) != std::string_view::npos) expression += '\\';
        expression += inside[at];
      }
      expression += ']';
      k = close;
    } else if (c == '{') {
      const std::size_t close = ClosingBrace(glob, k);
      if (close == std::string_view::npos) {
        AppendPlain(expression, c);
        continue;
      }
      const std::string_view inside = glob.substr(k + 1, close - k - 1);
      const std::vector<std::string_view> words = Alternatives(inside);
      // Asked before the count of words, since "1..10" holds no comma and would pass for a single
      // word.
      if (const std::optional<NumberRange> range = RangeOf(inside)) {
        expression += "([+-]?[0-9]+)";
        out.ranges.push_back(*range);
      } else if (words.size() == 1) {
        // "{word}" is those characters, braces and all.
        AppendPlain(expression, '{');
        Translate(inside, out);
        AppendPlain(expression, '}');
      } else {
        expression += "(?:";
        for (std::size_t w = 0; w < words.size(); ++w) {
          if (w > 0) expression += '|';
          Translate(words[w], out);
        }
        expression += ')';
      }
      k = close;
    } else {
      AppendPlain(expression, c);
    }
  }
}

}  // namespace

bool SectionMatches(std::string_view section, std::string_view directory, std::string_view path) {
  Translation translation;
  // The directory is escaped, not translated: a '*' or '[' in a directory's name stands for
  // itself.
  for (const char c : directory) AppendPlain(translation.expression, c);
  std::string glob;
  if (section.find('/') == std::string_view::npos) {
    glob.append("/**/");
  } else if (section.front() != '/') {
    glob.push_back('/');
  }
  glob.append(section);
  Translate(glob, translation);
  try {
    const std::regex expression(translation.expression, std::regex::ECMAScript);
    std::match_results<std::string_view::const_iterator> match;
    if (!std::regex_match(path.begin(), path.end(), match, expression)) return false;
    for (std::size_t k = 0; k < translation.ranges.size(); ++k) {
      const std::optional<long long> number = WholeNumber(match[k + 1].str());
      const NumberRange& range = translation.ranges[k];
      // Both ends belong to the range: {3..12} takes 3 and 12 but not 13. Digits too many for long
      // long give no number and so no match.
      if (!number || *number < range.low || *number > range.high) return false;
    }
    return true;
  } catch (const std::regex_error&) {
    return false;  // a set such as [z-a]: the section takes no file
  }
}

}  // namespace quorvane::settings
