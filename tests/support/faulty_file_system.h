#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <memory>

#include "platform/host_file_system.h"
#include "platform/host_platform.h"

namespace quorvane::testing {

// The real host file calls (this host's own), with faults injected on request and every read
// and write recorded. A fault fires once, on the given call of its kind
// (counted from 1). `before_call` runs before every call that takes a name,
// with the call's name ("OpenForWriting") and the file's: the seam where a
// test plays another program that renames or replaces a file at that moment;
// `after_read` runs after every read that succeeds, for one that writes to a
// file while it is read; `after_write` after every write that succeeds, with
// its number (from 1), for one that writes to a file while it is rewritten.
class FaultyFileSystem final : public platform::HostFileSystem {
 public:
  struct Fault {
    std::size_t on_call = 0;  // 0: never
    platform::HostError error;
    bool short_write = false;  // write half of the bytes and report no error
  };

  Fault open_read_fault;
  Fault read_fault;
  Fault write_fault;
  Fault cut_fault;
  Fault list_fault;
  Fault close_fault;
  Fault flush_fault;
  std::function<void(std::string_view call, const std::string& name)> before_call;
  std::function<void()> after_read;
  std::function<void(std::size_t write_number)> after_write;

  std::vector<std::size_t> reads;   // bytes each read gave
  std::vector<std::size_t> writes;  // bytes each write was given
  std::size_t open_handles = 0;

  platform::HostError EnterDirectory(const std::string& directory_part, bool found_in_tree) override;
  void LeaveDirectory() override { real_->LeaveDirectory(); }
  platform::HostError ListDirectory(const std::string& directory,
                                    std::vector<platform::DirectoryEntry>& entries) override;
  platform::HostError Inspect(const std::string& name, platform::EntryInfo& info) override;
  platform::HostError ProbeChange(const std::string& name, platform::ChangeProbe probe) override;
  platform::HostError OpenForReading(const std::string& name, platform::FileHandle& handle) override;
  platform::HostError OpenForWriting(const std::string& name, platform::FileHandle& handle) override;
  platform::HostError CreateExclusive(const std::string& name, std::uint32_t permissions,
                                      platform::FileHandle& handle) override;
  platform::HostError Read(platform::FileHandle handle, char* buffer, std::size_t size,
                           std::size_t& got) override;
  platform::HostError Write(platform::FileHandle handle, const char* data, std::size_t size,
                            std::size_t& written) override;
  platform::HostError CutToEmpty(platform::FileHandle handle) override;
  platform::HostError GetStamp(platform::FileHandle handle, platform::FileStamp& stamp) override;
  platform::HostError SetModificationTime(platform::FileHandle handle,
                                          const platform::FileStamp& stamp) override;
  platform::HostError SetOwner(platform::FileHandle handle, const platform::FileStamp& stamp) override;
  platform::HostError CopyAccessControl(platform::FileHandle from, platform::FileHandle to) override;
  platform::HostError GetIdentity(platform::FileHandle handle,
                                  platform::FileIdentity& identity) override;
  platform::HostError Flush(platform::FileHandle handle) override;
  platform::HostError Close(platform::FileHandle handle) override;
  platform::HostError Rename(const std::string& from, const std::string& to) override;
  platform::HostError Remove(const std::string& name) override;
  platform::HostError FlushDirectory(const std::string& directory) override;
  platform::HostError LockDirectory(const std::string& directory, platform::FileHandle& lock,
                                    bool& held) override;
  void ReleaseDirectory(platform::FileHandle lock) override;

 private:
  void Before(std::string_view call, const std::string& name) {
    if (before_call) before_call(call, name);
  }

  std::unique_ptr<platform::HostFileSystem> real_ = platform::MakeHostFileSystem();
  std::size_t open_read_calls_ = 0;
  std::size_t read_calls_ = 0;
  std::size_t write_calls_ = 0;
  std::size_t cut_calls_ = 0;
  std::size_t list_calls_ = 0;
  std::size_t close_calls_ = 0;
  std::size_t flush_calls_ = 0;
};

inline platform::HostError DiskFull() { return {platform::HostErrorKind::NoSpace, 28}; }
inline platform::HostError IoFault() { return {platform::HostErrorKind::IoFault, 5}; }

}  // namespace quorvane::testing
