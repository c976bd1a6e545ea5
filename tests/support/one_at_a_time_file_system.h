/*
 * Passes file-system calls on to another file system under one mutex, so that calls from several
 * threads reach it one after another. Each override wraps its arguments in a lambda and hands it
 * to Call, which keeps the lock until the forwarded call has returned. CreateExclusive alone goes
 * on after the unlock, to run a hook. The lock spans single calls, not sequences: another job's
 * call may fall between an open and the write that follows it.
 */
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/host_file_system.h"

namespace quorvane::testing {

// Another file system, taken by one call at a time: a run of several jobs
// over the in-memory file system, whose calls are counted, failed and
// crashed in the order they come.
class OneAtATimeFileSystem final : public platform::HostFileSystem {
 private:
  // The return type follows the lambda's, so one template serves the overrides that return an
  // error and those that return nothing. What the work writes through reference parameters is
  // written under the lock too. The mutex is not recursive: work that came back to this object on
  // the same thread would lock it twice.
  template <typename Work>
  auto Call(Work work) -> decltype(work()) {
    const std::lock_guard lock(mutex_);
    return work();
  }

 public:
  // Keeps a reference only: the wrapped file system must outlive this object, and calls made on it
  // directly pass the mutex by.
  explicit OneAtATimeFileSystem(platform::HostFileSystem& real) : real_(real) {}

  // Called on the job's thread once a new file is made or refused, outside
  // the one call at a time: it may hold the job there while others go on.
  std::function<void(const std::string& name, const platform::HostError& error)> after_create;

  using HostError = platform::HostError;
  using FileHandle = platform::FileHandle;

  HostError EnterDirectory(const std::string& part, bool found_in_tree) override {
    return Call([&] { return real_.EnterDirectory(part, found_in_tree); });
  }
  void LeaveDirectory() override {
    Call([&] { real_.LeaveDirectory(); });
  }
  HostError ListDirectory(const std::string& directory, std::vector<platform::DirectoryEntry>& entries) override {
    return Call([&] { return real_.ListDirectory(directory, entries); });
  }
  HostError Inspect(const std::string& name, platform::EntryInfo& info) override {
    return Call([&] { return real_.Inspect(name, info); });
  }
  HostError ProbeChange(const std::string& name, platform::ChangeProbe probe) override {
    return Call([&] { return real_.ProbeChange(name, probe); });
  }
  HostError OpenForReading(const std::string& name, FileHandle& handle) override {
    return Call([&] { return real_.OpenForReading(name, handle); });
  }
  HostError OpenForWriting(const std::string& name, FileHandle& handle) override {
    return Call([&] { return real_.OpenForWriting(name, handle); });
  }
  HostError CreateExclusive(const std::string& name, std::uint32_t permissions, FileHandle& handle) override {
    // The lock is gone once this statement ends, so the hook below may itself call this object,
    // and while it holds job A here, job B can still write.
    const HostError error = Call([&] { return real_.CreateExclusive(name, permissions, handle); });
    // An empty std::function throws when called, hence the test. The member is read without the
    // lock, so set it before the jobs start.
    if (after_create) after_create(name, error);
    return error;
  }
  HostError Read(FileHandle handle, char* buffer, std::size_t size, std::size_t& got) override {
    return Call([&] { return real_.Read(handle, buffer, size, got); });
  }
  HostError Write(FileHandle handle, const char* data, std::size_t size, std::size_t& written) override {
    return Call([&] { return real_.Write(handle, data, size, written); });
  }
  HostError CutToEmpty(FileHandle handle) override {
    return Call([&] { return real_.CutToEmpty(handle); });
  }
  HostError GetStamp(FileHandle handle, platform::FileStamp& stamp) override {
    return Call([&] { return real_.GetStamp(handle, stamp); });
  }
  HostError SetModificationTime(FileHandle handle, const platform::FileStamp& stamp) override {
    return Call([&] { return real_.SetModificationTime(handle, stamp); });
  }
  HostError GetIdentity(FileHandle handle, platform::FileIdentity& identity) override {
    return Call([&] { return real_.GetIdentity(handle, identity); });
  }
  HostError SetOwner(FileHandle handle, const platform::FileStamp& stamp) override {
    return Call([&] { return real_.SetOwner(handle, stamp); });
  }
  HostError CopyAccessControl(FileHandle from, FileHandle to) override {
    return Call([&] { return real_.CopyAccessControl(from, to); });
  }
  HostError Flush(FileHandle handle) override {
    return Call([&] { return real_.Flush(handle); });
  }
  HostError Close(FileHandle handle) override {
    return Call([&] { return real_.Close(handle); });
  }
  HostError Rename(const std::string& from, const std::string& to) override {
    return Call([&] { return real_.Rename(from, to); });
  }
  HostError Remove(const std::string& name) override {
    return Call([&] { return real_.Remove(name); });
  }
  HostError FlushDirectory(const std::string& directory) override {
    return Call([&] { return real_.FlushDirectory(directory); });
  }
  // The mutex covers only the taking; other jobs' calls go on between this and ReleaseDirectory. A
  // wrapped call that waited here for another job's release would never return, since that release
  // needs the same mutex.
  HostError LockDirectory(const std::string& directory, FileHandle& lock, bool& held) override {
    return Call([&] { return real_.LockDirectory(directory, lock, held); });
  }
  void ReleaseDirectory(FileHandle lock) override {
    Call([&] { real_.ReleaseDirectory(lock); });
  }

 private:
  platform::HostFileSystem& real_;
  // Belongs to this one object: two wrappers around the same file system would not keep each other
  // out.
  std::mutex mutex_;
};

}  // namespace quorvane::testing
