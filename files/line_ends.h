#pragma once

namespace quorvane::files {

// How lines end when they are read. Dos: only CR ends a line (see
// LineReader). Unix: LF, CR LF and a lone CR each end one.
enum class LineEnds { kDos, kUnix };

// The end written after every line.
enum class LineEnd { kCrLf, kLf };

}  // namespace quorvane::files
