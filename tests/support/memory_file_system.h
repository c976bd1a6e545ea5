#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host_file_system.h"

namespace quorvane::testing {

// The calls of the host file system, for faults and hooks by kind.
enum class FsCall {
  ListDirectory, Inspect, OpenForReading, OpenForWriting, CreateExclusive, Read, Write,
  CutToEmpty, GetStamp, SetModificationTime, GetIdentity, Flush, Close, Rename, Remove,
  FlushDirectory, LockDirectory, SetOwner, EnterDirectory, CopyAccessControl, ProbeChange,
};
std::string_view FsCallName(FsCall call);

// Thrown by the call at which a test kills the run (SIGKILL, a power cut):
// nothing the run does after it reaches the files any more.
struct SimulatedCrash {};

// A directory, ".", held in memory, able to fail any call of a run. A name
// with a '/' ("sub/A.PRG") is in a subdirectory, which exists while a name
// is in it. The directory held by EnterDirectory is followed as a descriptor
// is: after RenameDirectory, its names given as before reach it where it is.
//
// Calls are numbered from 1 in the order the run makes them, whatever their
// kind; each of `faults` fails one of them, `crash_at_call` ends the run at one. What
// reaches "the disk" is modelled pessimistically: a file's content is durable
// only once flushed and a directory's entries only once the directory is
// flushed; LosePower() throws away everything else, and a file changed since
// its last flush then comes back empty, neither its old text nor its new.
class MemoryFileSystem final : public platform::HostFileSystem {
 public:
  struct Fault {
    std::size_t on_call = 0;  // 0: never
    platform::HostError error;
    bool short_write = false;    // a Write that writes half and reports no error
    bool out_of_memory = false;  // the call throws std::bad_alloc
  };

  MemoryFileSystem();

  // A durable regular file, as it stands before the run.
  void AddFile(const std::string& name, std::string bytes, std::uint32_t permissions = 0644);
  // Who owns `name` (a user and a group number); files are made by the runner's.
  void SetOwnerOf(const std::string& name, std::int64_t user, std::int64_t group);
  std::pair<std::int64_t, std::int64_t> OwnerOf(const std::string& name) const;
  std::uint32_t PermissionsOf(const std::string& name) const;
  // An access control list, held as opaque text ("" for none).
  void SetAccessControlOf(const std::string& name, std::string list);
  std::string AccessControlOf(const std::string& name) const;
  // A second name for the file `existing` (a hard link).
  void AddLink(const std::string& name, const std::string& existing);
  // An entry that is not a regular file: a directory, a symbolic link, a FIFO.
  void AddSpecial(const std::string& name, platform::EntryKind kind);
  // As an editor saves: a new file written elsewhere and renamed over `name`.
  void ReplaceWithNewFile(const std::string& name, std::string bytes);
  void RemoveEntry(const std::string& name);
  // As another program renames a directory: every name in or below `from`
  // moves below `to`, durably.
  void RenameDirectory(const std::string& from, const std::string& to);
  // As a program that appends to a file: the same file, longer and newer.
  void AppendInPlace(const std::string& name, const std::string& bytes);
  std::int64_t ModifiedOf(const std::string& name) const;

  std::optional<std::string> Contents(const std::string& name) const;
  bool Exists(const std::string& name) const;
  bool SameFile(const std::string& a, const std::string& b) const;
  std::vector<std::string> Names() const;  // in byte order
  std::size_t open_handles() const { return open_.size(); }
  std::size_t calls() const { return calls_; }
  const std::vector<FsCall>& call_log() const { return call_log_; }
  bool crashed() const { return crashed_; }

  // The machine loses its power: only what was flushed is left.
  void LosePower();
  // The process is gone: its handles and its lock with it.
  void EndProcess();

  std::vector<Fault> faults;
  std::size_t crash_at_call = 0;
  // Reads give at most this many bytes (0: as many as asked), as FUSE with
  // direct_io and some network file systems do before the end of a file.
  std::size_t longest_read = 0;
  // The user who runs the program (0 is root) and the groups it belongs to.
  std::int64_t runner_user = 1000;
  std::vector<std::int64_t> runner_groups = {1000};
  // The group a new file gets whatever the runner's: a directory with its
  // set-group-ID bit. kNoOwner: the runner's first group.
  std::int64_t new_file_group = platform::FileStamp::kNoOwner;
  bool locked_by_another_run = false;
  // The whole file system mounted read-only: every change is refused with
  // EROFS, and ProbeChange says so beforehand, as the host does.
  bool read_only_mount = false;
  // Entries with the immutable flag (chattr +i): not written, renamed over
  // or removed, whoever asks (EPERM), and ProbeChange says so.
  std::vector<std::string> immutable;
  std::function<void(FsCall call, const std::string& name)> before_call;

  platform::HostError EnterDirectory(const std::string& directory_part, bool found_in_tree) override;
  void LeaveDirectory() override;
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
  platform::HostError GetIdentity(platform::FileHandle handle,
                                  platform::FileIdentity& identity) override;
  platform::HostError SetOwner(platform::FileHandle handle, const platform::FileStamp& stamp) override;
  platform::HostError CopyAccessControl(platform::FileHandle from, platform::FileHandle to) override;
  platform::HostError Flush(platform::FileHandle handle) override;
  platform::HostError Close(platform::FileHandle handle) override;
  platform::HostError Rename(const std::string& from, const std::string& to) override;
  platform::HostError Remove(const std::string& name) override;
  platform::HostError FlushDirectory(const std::string& directory) override;
  platform::HostError LockDirectory(const std::string& directory, platform::FileHandle& lock,
                                    bool& held) override;
  void ReleaseDirectory(platform::FileHandle lock) override;

 private:
  struct Node {
    platform::EntryKind kind = platform::EntryKind::RegularFile;
    std::uint64_t number = 0;
    std::string bytes;
    std::string durable_bytes;
    std::uint32_t permissions = 0644;
    std::int64_t modified = 0;  // seconds; every change moves it on
    std::int64_t owner_user = 1000;
    std::int64_t owner_group = 1000;
    std::string access_control;
  };
  struct OpenFile {
    std::shared_ptr<Node> node;
    std::string name;
    std::size_t position = 0;
    bool lock = false;
  };
  using Entries = std::map<std::string, std::shared_ptr<Node>>;

  enum class Verdict { Proceed, Refuse, ShortWrite };
  // Counts the call and tells how it goes; throws for a crash or an
  // allocation failure, and gives an injected error in `refusal`.
  Verdict Enter(FsCall call, const std::string& name, platform::HostError& refusal);
  std::shared_ptr<Node> NewNode(platform::EntryKind kind);
  static bool InDirectory(const std::string& name, const std::string& directory);
  void Touch(Node& node);
  std::uint32_t LinksOf(const Node& node) const;
  OpenFile* Find(platform::FileHandle handle);
  // The refusal of a read-only mount or an immutable `name`, for a change.
  platform::HostError ChangeRefusal(const std::string& name) const;
  // Where a name (or a directory, as DirectoryNamed gives it) given to a
  // call is now: in the directory held, wherever that has moved.
  std::string Resolved(const std::string& name) const;
  std::string ResolvedDirectory(const std::string& directory) const;
  platform::HostError OpenRegular(FsCall call, const std::string& name, bool for_writing,
                                  platform::FileHandle& handle);

  Entries entries_;
  Entries durable_entries_;
  bool holding_ = false;
  std::string held_part_;  // as the run names it: "" or "sub/"
  std::string held_name_;  // where it is now: "." or "sub"
  std::map<std::intptr_t, OpenFile> open_;
  std::intptr_t next_handle_ = 3;
  std::uint64_t next_number_ = 100;
  std::int64_t clock_ = 1'000'000;
  std::size_t calls_ = 0;
  std::vector<FsCall> call_log_;
  bool crashed_ = false;
};

}  // namespace quorvane::testing
