#pragma once

#include <string>
#include <string_view>

#include "platform/path_names.h"

namespace quorvane::session {

// A file's name as a patch's "---" and "+++" lines give it ("a/SUB/A.PRG"),
// in the form git writes and both `git apply` and `patch` read. A name with a
// byte that is not printable ASCII, a '"' or a '\' is put in double quotes
// with C escapes: "\t", "\"", "\\", and three octal digits for any other
// such byte ("a/PR\232FUNG.PRG"). A name with a blank is followed by a TAB,
// as diff -u writes the date there, since patch otherwise ends a name at its
// first blank; one that ends in a blank is quoted, since patch drops the
// blanks before that TAB.
std::string PatchHeaderName(std::string_view name);

// A program's path as a patch names it: '/' between directories on every
// host, without the "." and empty steps of "./A.PRG" or "SUB//A.PRG", which
// git apply refuses. A path from the root keeps its leading '/', so that
// neither tool takes it for one below the directory it applies in.
std::string PatchPath(std::string_view path, platform::PathStyle style = platform::HostPathStyle());

}  // namespace quorvane::session
