#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

#include "platform/host_file_system.h"

namespace quorvane::session {

// Files a run has met, by which file they are (device and file number,
// whatever their content), with the name each was met under and the
// directory of the run it was met in (counted from 0). Two names of one
// file, or two paths to one directory, lead to one entry.
class FilesByIdentity {
 public:
  struct Met {
    std::string name;
    std::size_t directory = 0;
  };

  // The entry of the file `identity` names; null when it was not met.
  const Met* Find(const platform::FileIdentity& identity) const {
    const auto found = met_.find(Key(identity));
    return found == met_.end() ? nullptr : &found->second;
  }
  // Notes the file under `name`, in place of what was noted of it before.
  void Note(const platform::FileIdentity& identity, std::string name, std::size_t directory = 0) {
    met_.insert_or_assign(Key(identity), Met{std::move(name), directory});
  }
  bool empty() const { return met_.empty(); }

 private:
  struct FileKey {
    std::uint64_t device = 0;
    std::uint64_t file_number = 0;
    friend bool operator==(const FileKey&, const FileKey&) = default;
  };
  struct FileKeyHash {
    std::size_t operator()(const FileKey& key) const {
      return std::hash<std::uint64_t>()(key.file_number * 0x9E3779B97F4A7C15ULL ^ key.device);
    }
  };
  static FileKey Key(const platform::FileIdentity& identity) { return {identity.device, identity.file_number}; }

  std::unordered_map<FileKey, Met, FileKeyHash> met_;
};

}  // namespace quorvane::session
