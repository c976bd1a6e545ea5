// quorvane_bench_corpus: writes a directory of generated dBASE programs, the
// same bytes for the same arguments on every run and host.
//
//   quorvane_bench_corpus [--seed N] [--single-line | --keywords] [--sizes FILE] DIR COUNT BYTES
//
// COUNT programs of at least BYTES bytes each (with --single-line: of exactly
// BYTES bytes, all on one line; with --keywords: xBase programs thick with
// keywords, cuts, continuations and joined statements) go into DIR, which is made if it is missing.
// --sizes writes "NAME SIZE" lines to FILE: the size a run of Quorvane leaves
// of each program, for the I/O floor and for checking that a run did its work.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "bench/program_generator.h"

namespace {

using quorvane::bench::GeneratedProgram;

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "quorvane_bench_corpus: %s: %s\n", what.c_str(), std::strerror(errno));
  std::exit(1);
}

[[noreturn]] void Usage() {
  std::fprintf(stderr,
               "usage: quorvane_bench_corpus [--seed N] [--single-line | --keywords] [--sizes FILE] DIR COUNT BYTES\n");
  std::exit(2);
}

std::uint64_t Number(const char* text) {
  char* end = nullptr;
  errno = 0;
  const unsigned long long value = std::strtoull(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0') Usage();
  return value;
}

// Names in three spellings of case, since a run matches "*.prg" without
// regard to case and makes each backup's name in its source's case.
std::string ProgramName(std::uint64_t index) {
  char digits[24];
  std::snprintf(digits, sizeof digits, "%05llu", static_cast<unsigned long long>(index + 1));
  switch (index % 5) {
    case 3: return std::string("prog") + digits + ".prg";
    case 4: return std::string("Prog") + digits + ".Prg";
    default: return std::string("PROG") + digits + ".PRG";
  }
}

// Spreads the run's seed over the programs, so each is its own and stays
// the same whatever the count.
std::uint64_t ProgramSeed(std::uint64_t seed, std::uint64_t index) {
  quorvane::bench::SeededRandom mix(seed * 0x100000001B3ULL + index);
  return mix.Next();
}

void WriteAll(int fd, std::string_view bytes, const std::string& name) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail("writing " + name);
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t seed = 1;
  bool single_line = false;
  bool keywords = false;
  const char* sizes_path = nullptr;
  int arg = 1;
  for (; arg < argc && argv[arg][0] == '-'; ++arg) {
    const std::string_view option = argv[arg];
    if (option == "--seed" && arg + 1 < argc) {
      seed = Number(argv[++arg]);
    } else if (option == "--single-line") {
      single_line = true;
    } else if (option == "--keywords") {
      keywords = true;
    } else if (option == "--sizes" && arg + 1 < argc) {
      sizes_path = argv[++arg];
    } else {
      Usage();
    }
  }
  if (argc - arg != 3 || (single_line && keywords)) Usage();
  const std::string directory = argv[arg];
  const std::uint64_t count = Number(argv[arg + 1]);
  const std::uint64_t bytes = Number(argv[arg + 2]);

  if (mkdir(directory.c_str(), 0755) != 0 && errno != EEXIST) Fail("making " + directory);
  std::FILE* sizes = nullptr;
  if (sizes_path != nullptr && (sizes = std::fopen(sizes_path, "w")) == nullptr) {
    Fail(std::string("opening ") + sizes_path);
  }

  GeneratedProgram total;
  for (std::uint64_t index = 0; index < count; ++index) {
    const std::string name = ProgramName(index);
    const std::string path = directory + "/" + name;
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) Fail("making " + path);
    const quorvane::bench::ChunkSink sink = [&](std::string_view chunk) { WriteAll(fd, chunk, path); };
    const std::uint64_t program_seed = ProgramSeed(seed, index);
    const GeneratedProgram program = single_line
                                         ? quorvane::bench::GenerateSingleLineProgram(program_seed, bytes, sink)
                                         : keywords ? quorvane::bench::GenerateKeywordProgram(program_seed, bytes, sink)
                                                    : quorvane::bench::GenerateProgram(program_seed, bytes, sink);
    if (close(fd) != 0) Fail("closing " + path);
    if (sizes != nullptr) {
      std::fprintf(sizes, "%s %llu\n", name.c_str(),
                   static_cast<unsigned long long>(program.reindented_bytes));
    }
    total.bytes += program.bytes;
    total.lines += program.lines;
    total.reindented_bytes += program.reindented_bytes;
  }
  if (sizes != nullptr && std::fclose(sizes) != 0) Fail(std::string("writing ") + sizes_path);
  std::printf("%llu programs, %llu bytes, %llu lines, %llu bytes re-indented\n",
              static_cast<unsigned long long>(count), static_cast<unsigned long long>(total.bytes),
              static_cast<unsigned long long>(total.lines),
              static_cast<unsigned long long>(total.reindented_bytes));
  return 0;
}
