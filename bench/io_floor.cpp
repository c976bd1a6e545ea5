// quorvane_bench_floor: the disk work of a Quorvane run over the current
// directory, with the same durability, done as cheaply as the host allows.
// It is the benchmark's yardstick: a run cannot be faster than this.
//
//   quorvane_bench_floor [--no-backup] [--sizes FILE]
//
// It takes the files a run takes (regular, not hidden, matching "*.prg"
// without regard to case, in byte order of the names) and does, in a run's
// order: lock the directory; look for a marker of each file; then per file:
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
// The new text is the file's own bytes, cut or padded with blanks to the size
// a run leaves of it: from --sizes ("NAME SIZE" lines, as the corpus generator
// writes them) or, without it, the file's own size. No reformatting is done.
// Every failure ends the program with status 1 and a line on standard error.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "quorvane_bench_floor: %s: %s\n", what.c_str(), std::strerror(errno));
  std::exit(1);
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

std::vector<std::string> ProgramNames() {
  DIR* dir = opendir(".");
  if (dir == nullptr) Fail("listing .");
  std::vector<std::string> names;
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(dir);
    if (entry == nullptr) {
      if (errno != 0) Fail("listing .");
      break;
    }
    const std::string name = entry->d_name;
    if (name.empty() || name[0] == '.' || !MatchesProgramMask(name)) continue;
    bool regular = entry->d_type == DT_REG;
    if (entry->d_type == DT_UNKNOWN) {
      struct stat info {};
      regular = fstatat(dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode);
    }
    if (regular) names.push_back(name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

std::map<std::string, std::uint64_t> ReadSizes(const char* path) {
  std::map<std::string, std::uint64_t> sizes;
  std::ifstream in(path);
  if (!in) Fail(std::string("opening ") + path);
  std::string name;
  std::uint64_t size = 0;
  while (in >> name >> size) sizes[name] = size;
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

// One buffer for the whole run, as large as the largest file's old or new text.
class Floor {
 public:
  Floor(int directory_fd, std::map<std::string, std::uint64_t> sizes)
      : directory_fd_(directory_fd), sizes_(std::move(sizes)) {}

  // The source's text into the buffer, which holds the new text (the old
  // padded or cut to `new_size`) afterwards; gives the source's stat.
  struct stat ReadSource(const std::string& name, std::size_t& old_size, std::size_t& new_size) {
    const int source = open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (source < 0) Fail("opening " + name);
    struct stat before {};
    if (fstat(source, &before) != 0) Fail("looking at " + name);
    old_size = static_cast<std::size_t>(before.st_size);
    const auto found = sizes_.find(name);
    new_size = found == sizes_.end() ? old_size : static_cast<std::size_t>(found->second);
    const std::size_t needed = std::max(old_size, new_size);
    if (capacity_ < needed) {
      buffer_.reset(new char[needed]);
      capacity_ = needed;
    }
    ReadAll(source, buffer_.get(), old_size, name);
    if (close(source) != 0) Fail("closing " + name);
    if (new_size > old_size) std::fill(buffer_.get() + old_size, buffer_.get() + new_size, ' ');
    return before;
  }

  void ProcessByReplacing(const std::string& name) {
    const std::string temporary = ".quorvane-new-1";
    std::size_t old_size = 0;
    std::size_t new_size = 0;
    const struct stat before = ReadSource(name, old_size, new_size);
    const int made = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          before.st_mode & 0777);
    if (made < 0) Fail("making " + temporary);
    if (fchown(made, before.st_uid, before.st_gid) != 0) Fail("giving " + temporary + " its owner");
    WriteAll(made, buffer_.get(), new_size, temporary);
    if (fsync(made) != 0) Fail("flushing " + temporary);
    if (close(made) != 0) Fail("closing " + temporary);
    if (rename(temporary.c_str(), name.c_str()) != 0) Fail("renaming " + temporary);
    if (fsync(directory_fd_) != 0 && errno != EINVAL) Fail("flushing the directory");
  }

  void Process(const std::string& name) {
    const std::string backup = BackupName(name);
    const std::string temporary = ".quorvane-backup-1";
    const std::string marker = ".quorvane-rewrite";

    struct stat existing {};
    if (lstat(backup.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode)) {
      errno = EACCES;
      Fail(backup);
    }

    const int source = open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (source < 0) Fail("opening " + name);
    struct stat before {};
    if (fstat(source, &before) != 0) Fail("looking at " + name);
    const auto old_size = static_cast<std::size_t>(before.st_size);
    const auto found = sizes_.find(name);
    const std::size_t new_size = found == sizes_.end() ? old_size : static_cast<std::size_t>(found->second);
    const std::size_t needed = std::max(old_size, new_size);
    if (capacity_ < needed) {
      buffer_.reset(new char[needed]);  // left unset: the read fills it
      capacity_ = needed;
    }
    ReadAll(source, buffer_.get(), old_size, name);

    const int copy = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (copy < 0) Fail("making " + temporary);
    if (fchmod(copy, (before.st_mode & 0777) | S_IWUSR) != 0) Fail("setting the bits of " + temporary);
    WriteAll(copy, buffer_.get(), old_size, temporary);
    struct stat after {};
    if (fstat(source, &after) != 0) Fail("looking at " + name);
    if (!SameFile(before, after)) {
      errno = 0;
      Fail(name + " changed while it was copied");
    }
    if (close(source) != 0) Fail("closing " + name);
    const timespec times[2] = {{0, UTIME_OMIT}, before.st_mtim};
    if (futimens(copy, times) != 0) Fail("setting the time of " + temporary);
    if (fsync(copy) != 0) Fail("flushing " + temporary);
    if (close(copy) != 0) Fail("closing " + temporary);
    if (rename(temporary.c_str(), backup.c_str()) != 0) Fail("renaming " + temporary);

    const int mark = open(marker.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (mark < 0) Fail("making " + marker);
    const std::string note = "A rewrite of " + name + " was under way; its original is in " + backup + ".\n";
    WriteAll(mark, note.data(), note.size(), marker);
    if (close(mark) != 0) Fail("closing " + marker);
    if (fsync(directory_fd_) != 0 && errno != EINVAL) Fail("flushing the directory");

    const int target = open(name.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (target < 0) Fail("opening " + name + " for writing");
    struct stat opened {};
    if (fstat(target, &opened) != 0) Fail("looking at " + name);
    if (!SameFile(before, opened)) {
      errno = 0;
      Fail(name + " changed after its backup");
    }
    if (ftruncate(target, 0) != 0) Fail("cutting " + name);
    if (new_size > old_size) std::fill(buffer_.get() + old_size, buffer_.get() + new_size, ' ');
    WriteAll(target, buffer_.get(), new_size, name);
    if (fsync(target) != 0) Fail("flushing " + name);
    if (close(target) != 0) Fail("closing " + name);
    if (unlink(marker.c_str()) != 0) Fail("removing " + marker);
  }

 private:
  int directory_fd_;
  std::map<std::string, std::uint64_t> sizes_;
  std::unique_ptr<char[]> buffer_;
  std::size_t capacity_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  std::map<std::string, std::uint64_t> sizes;
  bool replace = false;
  int at = 1;
  if (at < argc && std::strcmp(argv[at], "--no-backup") == 0) {
    replace = true;
    ++at;
  }
  if (at + 2 == argc && std::strcmp(argv[at], "--sizes") == 0) {
    sizes = ReadSizes(argv[at + 1]);
  } else if (at != argc) {
    std::fprintf(stderr, "usage: quorvane_bench_floor [--no-backup] [--sizes FILE]\n");
    return 2;
  }

  // The lock's descriptor also serves to flush the directory.
  const int directory = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory < 0) Fail("opening .");
  if (flock(directory, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) Fail("locking .");

  const std::vector<std::string> names = ProgramNames();
  struct stat marker {};
  if (lstat(".quorvane-rewrite", &marker) == 0) {
    errno = EEXIST;
    Fail("an unfinished rewrite");
  }
  Floor floor(directory, std::move(sizes));
  for (const std::string& name : names) replace ? floor.ProcessByReplacing(name) : floor.Process(name);
  close(directory);
  return 0;
}
