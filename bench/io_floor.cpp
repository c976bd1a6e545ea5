// quorvane_bench_floor: the disk work of a Quorvane run over the current
// directory, with the same durability, done as cheaply as the host allows.
// It is the benchmark's yardstick: a run cannot be faster than this.
//
//   quorvane_bench_floor [--no-backup] [--jobs N [--by-directory]] [-r] [--sizes FILE]
//
// It takes the files a run takes (regular, not hidden, matching "*.prg"
// without regard to case, in byte order of the names; with -r those of the
// directories below too, depth first, leaving out hidden ones and symbolic
// links). It locks each directory and looks for a marker there, then per file:
// look at NAME.BAK; open the source and read it whole in one call; write it
// in one call to a new hidden temporary backup (created O_EXCL), set its time
// and bits, flush it, close it and rename it over NAME.BAK; create the marker
// with a note and flush the directory; open the source for writing, cut it,
// write the new text in one call, flush it and close it; remove the marker.
//
// With --no-backup it does what a run with --no-backup does instead, per
// file: open the source and read it whole in one call; create a hidden new
// file (O_EXCL) with the source's bits, owner and group; write the new text
// in one call, flush it, close it, rename it over the source and flush the
// directory.
//
// With --jobs N, N threads take the files in turn, each with its own buffer
// and its own temporary names (".quorvane-backup-K", ".quorvane-new-K" and
// the marker ".quorvane-rewrite-K" for thread K), so that several files of
// one directory can be in work at once; every file still gets every flush.
// They share the whole tree: the floor does not wait for one directory to be
// done before it starts on the next, unless --by-directory asks it to, as a
// run that takes one directory at a time must.
//
// The new text is the file's own bytes, cut or padded with blanks to the size
// a run leaves of it: from --sizes ("PATH SIZE" lines, the path relative to
// the current directory and the size after its last blank, as the corpus
// generator and bench/run write them) or, without it, the file's own size. No
// reformatting is done. Every failure ends the program with status 1 and a
// line on standard error.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

[[noreturn]] void Fail(const std::string& what) {
  static std::mutex one_at_a_time;
  const int error = errno;
  const std::lock_guard<std::mutex> lock(one_at_a_time);
  std::fprintf(stderr, "quorvane_bench_floor: %s: %s\n", what.c_str(), std::strerror(error));
  std::fflush(stderr);
  // Other threads may still be at work: end at once rather than run the
  // destructors of what they use.
  std::_Exit(1);
}

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
bool IsLower(char c) { return c >= 'a' && c <= 'z'; }

bool MatchesProgramMask(const std::string& name) {
  static constexpr char kExtension[] = ".PRG";
  if (name.size() < 4) return false;
  for (std::size_t i = 0; i < 4; ++i) {
    if (Upper(name[name.size() - 4 + i]) != kExtension[i]) return false;
  }
  return true;
}

// The last three letters replaced by BAK, each in the case of the one it replaces.
std::string BackupName(std::string name) {
  static constexpr char kBak[] = "BAK";
  const std::size_t start = name.size() - std::min<std::size_t>(3, name.size());
  for (std::size_t i = 0; start + i < name.size(); ++i) {
    char& c = name[start + i];
    c = IsLower(c) ? static_cast<char>(kBak[i] - 'A' + 'a') : kBak[i];
  }
  return name;
}

// A directory of the run: its descriptor (which holds its lock and serves to
// flush it) and its path from the current directory, "" or ending in "/".
struct Directory {
  int fd = -1;
  std::string prefix;
};

struct Program {
  std::size_t directory = 0;  // index into the run's directories
  std::string name;
};

// Everything the run takes, in a run's order.
struct Tree {
  std::vector<Directory> directories;
  std::vector<Program> programs;
};

bool IsKind(int directory_fd, const dirent& entry, unsigned char type, mode_t mode) {
  if (entry.d_type != DT_UNKNOWN) return entry.d_type == type;
  struct stat info {};
  return fstatat(directory_fd, entry.d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && (info.st_mode & S_IFMT) == mode;
}

void Take(Tree& tree, int fd, const std::string& prefix, bool recursive) {
  if (flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) Fail("locking " + (prefix.empty() ? "." : prefix));
  struct stat marker {};
  if (fstatat(fd, ".quorvane-rewrite", &marker, AT_SYMLINK_NOFOLLOW) == 0) {
    errno = EEXIST;
    Fail("an unfinished rewrite in " + (prefix.empty() ? "." : prefix));
  }
  const int listing = dup(fd);
  DIR* dir = listing < 0 ? nullptr : fdopendir(listing);
  if (dir == nullptr) Fail("listing " + (prefix.empty() ? "." : prefix));
  std::vector<std::string> names;
  std::vector<std::string> subdirectories;
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(dir);
    if (entry == nullptr) {
      if (errno != 0) Fail("listing " + (prefix.empty() ? "." : prefix));
      break;
    }
    const std::string name = entry->d_name;
    if (name.empty() || name[0] == '.') continue;
    if (MatchesProgramMask(name) && IsKind(fd, *entry, DT_REG, S_IFREG)) {
      names.push_back(name);
    } else if (recursive && IsKind(fd, *entry, DT_DIR, S_IFDIR)) {
      subdirectories.push_back(name);
    }
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  std::sort(subdirectories.begin(), subdirectories.end());

  const std::size_t index = tree.directories.size();
  tree.directories.push_back({fd, prefix});
  for (std::string& name : names) tree.programs.push_back({index, std::move(name)});
  for (const std::string& name : subdirectories) {
    const int below = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (below < 0) Fail("opening " + prefix + name);
    Take(tree, below, prefix + name + "/", recursive);
  }
}

// "PATH SIZE" lines; the path may hold blanks, the size follows the last one.
std::map<std::string, std::uint64_t> ReadSizes(const char* path) {
  std::map<std::string, std::uint64_t> sizes;
  std::ifstream in(path);
  if (!in) Fail(std::string("opening ") + path);
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t blank = line.rfind(' ');
    if (blank == std::string::npos || blank == 0) continue;
    sizes[line.substr(0, blank)] = std::strtoull(line.c_str() + blank + 1, nullptr, 10);
  }
  return sizes;
}

void WriteAll(int fd, const char* data, std::size_t size, const std::string& name) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail("writing " + name);
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

void ReadAll(int fd, char* data, std::size_t size, const std::string& name) {
  while (size > 0) {
    const ssize_t n = read(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail("reading " + name);
    }
    if (n == 0) {
      errno = 0;
      Fail("reading " + name + " (shorter than it was)");
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

void FlushDirectory(const Directory& directory) {
  if (fsync(directory.fd) != 0 && errno != EINVAL) {
    Fail("flushing " + (directory.prefix.empty() ? "." : directory.prefix));
  }
}

// One job's work: its own buffer, as large as the largest old or new text it
// has met, and its own temporary names.
class Job {
 public:
  Job(unsigned number, bool only_job, const std::map<std::string, std::uint64_t>& sizes)
      : backup_temporary_(".quorvane-backup-" + std::to_string(number)),
        new_temporary_(".quorvane-new-" + std::to_string(number)),
        // One job marks its program as a run of one job does.
        marker_(only_job ? ".quorvane-rewrite" : ".quorvane-rewrite-" + std::to_string(number)),
        sizes_(sizes) {}

  // The source's text into the buffer, which holds the new text (the old
  // padded or cut to `new_size`) afterwards; gives the source's stat.
  struct stat ReadSource(const Directory& directory, const std::string& name, std::size_t& old_size,
                         std::size_t& new_size) {
    const std::string path = directory.prefix + name;
    const int source = openat(directory.fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (source < 0) Fail("opening " + path);
    struct stat before {};
    if (fstat(source, &before) != 0) Fail("looking at " + path);
    old_size = static_cast<std::size_t>(before.st_size);
    new_size = NewSize(path, old_size);
    Reserve(std::max(old_size, new_size));
    ReadAll(source, buffer_.get(), old_size, path);
    if (close(source) != 0) Fail("closing " + path);
    if (new_size > old_size) std::fill(buffer_.get() + old_size, buffer_.get() + new_size, ' ');
    return before;
  }

  void ProcessByReplacing(const Directory& directory, const std::string& name) {
    const std::string temporary = directory.prefix + new_temporary_;
    std::size_t old_size = 0;
    std::size_t new_size = 0;
    const struct stat before = ReadSource(directory, name, old_size, new_size);
    const int made = openat(directory.fd, new_temporary_.c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, before.st_mode & 0777);
    if (made < 0) Fail("making " + temporary);
    if (fchown(made, before.st_uid, before.st_gid) != 0) Fail("giving " + temporary + " its owner");
    WriteAll(made, buffer_.get(), new_size, temporary);
    if (fsync(made) != 0) Fail("flushing " + temporary);
    if (close(made) != 0) Fail("closing " + temporary);
    if (renameat(directory.fd, new_temporary_.c_str(), directory.fd, name.c_str()) != 0) {
      Fail("renaming " + temporary);
    }
    FlushDirectory(directory);
  }

  void Process(const Directory& directory, const std::string& name) {
    const std::string path = directory.prefix + name;
    const std::string backup = BackupName(name);
    const std::string temporary = directory.prefix + backup_temporary_;
    const std::string marker = directory.prefix + marker_;
    const int at = directory.fd;

    struct stat existing {};
    if (fstatat(at, backup.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(existing.st_mode)) {
      errno = EACCES;
      Fail(directory.prefix + backup);
    }

    const int source = openat(at, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (source < 0) Fail("opening " + path);
    struct stat before {};
    if (fstat(source, &before) != 0) Fail("looking at " + path);
    const auto old_size = static_cast<std::size_t>(before.st_size);
    const std::size_t new_size = NewSize(path, old_size);
    Reserve(std::max(old_size, new_size));
    ReadAll(source, buffer_.get(), old_size, path);

    const int copy = openat(at, backup_temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (copy < 0) Fail("making " + temporary);
    if (fchmod(copy, (before.st_mode & 0777) | S_IWUSR) != 0) Fail("setting the bits of " + temporary);
    WriteAll(copy, buffer_.get(), old_size, temporary);
    struct stat after {};
    if (fstat(source, &after) != 0) Fail("looking at " + path);
    if (!SameFile(before, after)) {
      errno = 0;
      Fail(path + " changed while it was copied");
    }
    if (close(source) != 0) Fail("closing " + path);
    const timespec times[2] = {{0, UTIME_OMIT}, before.st_mtim};
    if (futimens(copy, times) != 0) Fail("setting the time of " + temporary);
    if (fsync(copy) != 0) Fail("flushing " + temporary);
    if (close(copy) != 0) Fail("closing " + temporary);
    if (renameat(at, backup_temporary_.c_str(), at, backup.c_str()) != 0) Fail("renaming " + temporary);

    const int mark = openat(at, marker_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (mark < 0) Fail("making " + marker);
    const std::string note = "A rewrite of " + name + " was under way; its original is in " + backup + ".\n";
    WriteAll(mark, note.data(), note.size(), marker);
    if (close(mark) != 0) Fail("closing " + marker);
    FlushDirectory(directory);

    const int target = openat(at, name.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (target < 0) Fail("opening " + path + " for writing");
    struct stat opened {};
    if (fstat(target, &opened) != 0) Fail("looking at " + path);
    if (!SameFile(before, opened)) {
      errno = 0;
      Fail(path + " changed after its backup");
    }
    if (ftruncate(target, 0) != 0) Fail("cutting " + path);
    if (new_size > old_size) std::fill(buffer_.get() + old_size, buffer_.get() + new_size, ' ');
    WriteAll(target, buffer_.get(), new_size, path);
    if (fsync(target) != 0) Fail("flushing " + path);
    if (close(target) != 0) Fail("closing " + path);
    if (unlinkat(at, marker_.c_str(), 0) != 0) Fail("removing " + marker);
  }

 private:
  std::size_t NewSize(const std::string& path, std::size_t old_size) const {
    const auto found = sizes_.find(path);
    return found == sizes_.end() ? old_size : static_cast<std::size_t>(found->second);
  }

  void Reserve(std::size_t needed) {
    if (capacity_ < needed) {
      buffer_.reset(new char[needed]);  // left unset: the read fills it
      capacity_ = needed;
    }
  }

  std::string backup_temporary_;
  std::string new_temporary_;
  std::string marker_;
  const std::map<std::string, std::uint64_t>& sizes_;
  std::unique_ptr<char[]> buffer_;
  std::size_t capacity_ = 0;
};

int Usage() {
  std::fprintf(stderr,
               "usage: quorvane_bench_floor [--no-backup] [--jobs N [--by-directory]] [-r] [--sizes FILE]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::map<std::string, std::uint64_t> sizes;
  bool replace = false;
  bool recursive = false;
  bool by_directory = false;
  unsigned jobs = 1;
  for (int at = 1; at < argc; ++at) {
    const std::string option = argv[at];
    if (option == "--no-backup") {
      replace = true;
    } else if (option == "-r") {
      recursive = true;
    } else if (option == "--by-directory") {
      by_directory = true;
    } else if (option == "--jobs" && at + 1 < argc) {
      char* end = nullptr;
      const unsigned long wanted = std::strtoul(argv[++at], &end, 10);
      if (*end != '\0' || wanted < 1 || wanted > 1024) return Usage();
      jobs = static_cast<unsigned>(wanted);
    } else if (option == "--sizes" && at + 1 < argc) {
      sizes = ReadSizes(argv[++at]);
    } else {
      return Usage();
    }
  }

  const int top = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (top < 0) Fail("opening .");
  Tree tree;
  Take(tree, top, "", recursive);

  // The threads take the programs of [first, last) in turn; the main thread is
  // the first job.
  const auto side_by_side = [&](std::size_t first, std::size_t last) {
    std::atomic<std::size_t> next{first};
    const auto take_turns = [&](unsigned number) {
      Job job(number, jobs == 1, sizes);
      for (std::size_t i = next.fetch_add(1); i < last; i = next.fetch_add(1)) {
        const Program& program = tree.programs[i];
        const Directory& directory = tree.directories[program.directory];
        replace ? job.ProcessByReplacing(directory, program.name) : job.Process(directory, program.name);
      }
    };
    std::vector<std::jthread> helpers;
    const std::size_t wanted = std::min<std::size_t>(jobs - 1, last > first ? last - first - 1 : 0);
    for (std::size_t helper = 0; helper < wanted; ++helper) {
      helpers.emplace_back(take_turns, static_cast<unsigned>(helper + 2));
    }
    take_turns(1);
    // The helpers are joined as they go out of scope.
  };
  if (!by_directory) {
    side_by_side(0, tree.programs.size());
  } else {
    // A directory's programs are side by side in the list.
    for (std::size_t first = 0; first < tree.programs.size();) {
      std::size_t last = first + 1;
      while (last < tree.programs.size() && tree.programs[last].directory == tree.programs[first].directory) ++last;
      side_by_side(first, last);
      first = last;
    }
  }
  for (const Directory& directory : tree.directories) close(directory.fd);
  return 0;
}
