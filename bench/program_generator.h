#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace quorvane::bench {

// splitmix64: the same numbers from the same seed on every host and compiler,
// which the standard library's distributions do not promise.
class SeededRandom {
 public:
  explicit SeededRandom(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next();
  // Uniform in [0, bound); bound > 0.
  std::uint32_t Below(std::uint32_t bound);
  // True with a chance of `chance` in a hundred.
  bool Percent(std::uint32_t chance) { return Below(100) < chance; }

 private:
  std::uint64_t state_;
};

// Takes the program's bytes in order, in chunks of about a megabyte.
using ChunkSink = std::function<void(std::string_view)>;

struct GeneratedProgram {
  std::uint64_t bytes = 0;             // as written
  std::uint64_t lines = 0;
  std::uint64_t reindented_bytes = 0;  // the size a run of Quorvane leaves
};

// A dBASE program of at least `target_bytes`: statements, @ SAY/GET lines,
// comments and blank lines in DO WHILE, IF/ELSE and DO CASE/CASE/OTHERWISE
// blocks up to six deep, keywords in upper, lower or mixed case, indented
// badly (blanks, tabs, none), every line ended by CR LF. It overshoots the
// target only by the lines that close the blocks open when it is reached.
//
// Invariants a run relies on: every block is closed by its own keyword and
// every closing keyword has its block, every DO CASE reaches its first CASE
// through nothing but blank and comment lines, no ordinary line begins with a
// keyword's letters, and no line holds a NUL, a lone LF or a Ctrl-Z. So the
// program never stops a run, and `reindented_bytes` is exact.
GeneratedProgram GenerateProgram(std::uint64_t seed, std::uint64_t target_bytes,
                                 const ChunkSink& sink);

// An xBase program of at least `target_bytes` in which about half the lines
// open, close or continue something: the blocks above and FOR ... NEXT, cut
// keywords (WHIL, ENDD, ENDI, OTHE), IFs and DO WHILEs joined behind a
// statement by ";", statements ending in ";" and their continuations, joined
// statements, and "//" and "/* */" comments. `reindented_bytes` is the size a
// run under the xBase rules leaves. The dBASE rules see none of the cut or
// joined blocks, so a plain run of it balances too and never stops.
GeneratedProgram GenerateKeywordProgram(std::uint64_t seed, std::uint64_t target_bytes,
                                        const ChunkSink& sink);

// A program of exactly `line_bytes` bytes (at least 32) that is one single
// line: a REPLACE of a long text, ended by CR LF, with two blanks before it.
GeneratedProgram GenerateSingleLineProgram(std::uint64_t seed, std::uint64_t line_bytes,
                                           const ChunkSink& sink);

}  // namespace quorvane::bench
