/*
 * Gives tests scratch directories, a scoped current directory, file stamps, whole-file access and
 * CR LF text. The two classes make their change in the constructor and undo it in the destructor,
 * where errors are dropped because a destructor must not throw. The stamp functions open a file
 * through the host layer, do one operation and close it; they report failure by throwing.
 */
#include "support/temp_directory.h"

#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

#include "platform/host_platform.h"

namespace quorvane::testing {

TempDirectory::TempDirectory() {
  // A name no one else has taken: create_directory says whether it was new.
  std::random_device seed;
  std::mt19937_64 random(seed());
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path candidate = base / ("quorvane-" + std::to_string(random() % 1'000'000'000'000ULL));
    // False means the directory already existed, so another name is tried; other failures, such as
    // a missing base directory, throw at once.
    if (std::filesystem::create_directory(candidate)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("no fresh temporary directory");
}

TempDirectory::~TempDirectory() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

// The old directory is saved in the initializer list, before the change. The current directory
// belongs to the whole process, so nested objects must end in reverse order.
CurrentDirectory::CurrentDirectory(const std::filesystem::path& directory)
    : previous_(std::filesystem::current_path()) {
  std::filesystem::current_path(directory);
}

CurrentDirectory::~CurrentDirectory() {
  std::error_code ignored;
  std::filesystem::current_path(previous_, ignored);
}

platform::FileStamp StampOf(const std::filesystem::path& file) {
  const auto host = platform::MakeHostFileSystem();
  platform::FileHandle handle;
  if (host->OpenForReading(file.string(), handle)) throw std::runtime_error("cannot open " + file.string());
  platform::FileStamp stamp;
  const platform::HostError error = host->GetStamp(handle, stamp);
  // Closed before the error is looked at, so the handle is released on both paths.
  host->Close(handle);
  if (error) throw std::runtime_error("cannot read the time of " + file.string());
  return stamp;
}

void SetModificationTime(const std::filesystem::path& file, platform::FileStamp time) {
  const auto host = platform::MakeHostFileSystem();
  platform::FileHandle handle;
  if (host->OpenForWriting(file.string(), handle)) throw std::runtime_error("cannot open " + file.string());
  const platform::HostError error = host->SetModificationTime(handle, time);
  host->Close(handle);
  if (error) throw std::runtime_error("cannot set the time of " + file.string());
}

void WriteBytes(const std::filesystem::path& file, std::string_view bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

std::string ReadBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  // Stream buffer iterators copy every byte, white space included; an empty file gives an empty
  // string.
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string DosText(std::initializer_list<std::string_view> lines) {
  std::string text;
  for (std::string_view line : lines) {
    text.append(line);
    text.append("\r\n");
  }
  return text;
}

std::string RepeatedLines(std::size_t count, std::string_view line) {
  std::string text;
  // The 2 is for CR LF: three copies of "ab" take 3 * (2 + 2) = 12 bytes.
  text.reserve(count * (line.size() + 2));
  for (std::size_t i = 0; i < count; ++i) text.append(line).append("\r\n");
  return text;
}

}  // namespace quorvane::testing
