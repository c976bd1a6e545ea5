#pragma once

#include <string_view>

namespace quorvane::settings {

// Whether a section's name (the text between its brackets) takes the file
// at `path`, for an .editorconfig file in `directory` (both whole paths with
// '/' between names): a name without '/' matches the file's name in that
// directory or any below it; one with '/' matches from the directory (a
// leading '/' is the directory itself). In the name, `*` is any run of
// characters but '/', `**` any run at all, `?` one character but '/',
// `[abc]`, `[a-z]` and `[!abc]` one of a set, `{a,b}` one of the words
// (nested too), `{1..10}` a whole number in the range, and `\` makes the
// next character plain.
bool SectionMatches(std::string_view section, std::string_view directory, std::string_view path);

}  // namespace quorvane::settings
