/*
 * Keeps a tree of files as two maps from full names to shared nodes: entries_ is what the run
 * sees, durable_entries_ what a power cut would leave. Tests set up and read the tree directly,
 * without being counted; the run's calls, except LeaveDirectory and ReleaseDirectory, go through
 * Enter, which may refuse them, shorten a write or throw before the maps are touched. Handles hold
 * the node and not its name, so an open file outlives a rename or removal. Flush copies content
 * and FlushDirectory copies entries to the durable side, which LosePower then makes the current
 * one.
 */
#include "support/memory_file_system.h"

#include <algorithm>
#include <new>

#include "platform/path_names.h"

namespace quorvane::testing {

using platform::EntryKind;
using platform::FileHandle;
using platform::HostError;
using platform::HostErrorKind;

namespace {

constexpr HostError kNotFound{HostErrorKind::NotFound, 2};
constexpr HostError kBadHandle{HostErrorKind::Other, 9};
constexpr HostError kGone{HostErrorKind::IoFault, 5};  // after a crash nothing reaches the files

}  // namespace

std::string_view FsCallName(FsCall call) {
  // Indexed by the enumerator's value with no range check, so this list must keep the order of
  // FsCall: a call added there needs its name at the same place here.
  static constexpr std::string_view kNames[] = {
      "ListDirectory", "Inspect", "OpenForReading", "OpenForWriting", "CreateExclusive", "Read",
      "Write", "CutToEmpty", "GetStamp", "SetModificationTime", "GetIdentity", "Flush", "Close",
      "Rename", "Remove", "FlushDirectory", "LockDirectory", "SetOwner", "EnterDirectory",
      "CopyAccessControl", "ProbeChange"};
  return kNames[static_cast<int>(call)];
}

MemoryFileSystem::MemoryFileSystem() = default;

// Names are flat keys; "sub/A.PRG" is in the directory "sub".
bool MemoryFileSystem::InDirectory(const std::string& name, const std::string& directory) {
  if (directory == ".") return name.find('/') == std::string::npos;
  // With directory "sub", "sub/A.PRG" passes; "subway/A" fails on the character after "sub",
  // "sub/" fails for want of a name, and "sub/deep/A" fails because a second slash puts it one
  // level further down.
  return name.size() > directory.size() + 1 && name.starts_with(directory) && name[directory.size()] == '/' &&
         name.find('/', directory.size() + 1) == std::string::npos;
}

std::shared_ptr<MemoryFileSystem::Node> MemoryFileSystem::NewNode(EntryKind kind) {
  auto node = std::make_shared<Node>();
  node->kind = kind;
  // Numbers are not reused, so a file put in place of another under the same name can be told from
  // it by number.
  node->number = next_number_++;
  node->modified = ++clock_;
  return node;
}

// The clock steps by a whole second per change, so two changes in a row differ even in a stamp
// that carries no nanoseconds.
void MemoryFileSystem::Touch(Node& node) { node.modified = ++clock_; }

void MemoryFileSystem::AddFile(const std::string& name, std::string bytes,
                               std::uint32_t permissions) {
  auto node = NewNode(EntryKind::RegularFile);
  // Copied before the next line moves the text away. Both maps then share this one node: whether
  // the content is durable is kept in the node, whether the name is durable in the maps.
  node->durable_bytes = bytes;
  node->bytes = std::move(bytes);
  node->permissions = permissions;
  entries_[name] = node;
  durable_entries_[name] = node;
}

void MemoryFileSystem::SetOwnerOf(const std::string& name, std::int64_t user, std::int64_t group) {
  // at() throws std::out_of_range for a name that is not there, so a misspelt name in a test fails
  // at once instead of making an entry.
  entries_.at(name)->owner_user = user;
  entries_.at(name)->owner_group = group;
}

std::pair<std::int64_t, std::int64_t> MemoryFileSystem::OwnerOf(const std::string& name) const {
  const Node& node = *entries_.at(name);
  return {node.owner_user, node.owner_group};
}

std::uint32_t MemoryFileSystem::PermissionsOf(const std::string& name) const {
  return entries_.at(name)->permissions;
}

std::uint32_t MemoryFileSystem::LinksOf(const Node& node) const {
  std::uint32_t links = 0;
  // Counts names by the identity of the node they point to, so nothing has to be kept up to date
  // on a link or a removal. A file open after its last name was removed has 0 links.
  for (const auto& [name, entry] : entries_) links += entry.get() == &node ? 1 : 0;
  return links;
}

void MemoryFileSystem::SetAccessControlOf(const std::string& name, std::string list) {
  entries_.at(name)->access_control = std::move(list);
}

std::string MemoryFileSystem::AccessControlOf(const std::string& name) const {
  return entries_.at(name)->access_control;
}

void MemoryFileSystem::AddLink(const std::string& name, const std::string& existing) {
  // The two names share one node, so a write through either shows under both, and LinksOf gives 2
  // for a file that had one name.
  entries_[name] = entries_.at(existing);
  durable_entries_[name] = entries_.at(existing);
}

void MemoryFileSystem::AddSpecial(const std::string& name, EntryKind kind) {
  auto node = NewNode(kind);
  entries_[name] = node;
  durable_entries_[name] = node;
}

void MemoryFileSystem::ReplaceWithNewFile(const std::string& name, std::string bytes) {
  auto node = NewNode(EntryKind::RegularFile);
  node->durable_bytes = bytes;
  node->bytes = std::move(bytes);
  entries_[name] = node;
  durable_entries_[name] = node;
}

void MemoryFileSystem::AppendInPlace(const std::string& name, const std::string& bytes) {
  Node& node = *entries_.at(name);
  node.bytes += bytes;
  // Makes the whole content durable, including anything the run had written to this file and not
  // yet flushed.
  node.durable_bytes = node.bytes;
  Touch(node);
}

std::int64_t MemoryFileSystem::ModifiedOf(const std::string& name) const { return entries_.at(name)->modified; }

void MemoryFileSystem::RemoveEntry(const std::string& name) {
  // A handle already open keeps the node alive, so the run can go on reading or writing a file
  // that no longer has this name.
  entries_.erase(name);
  durable_entries_.erase(name);
}

void MemoryFileSystem::RenameDirectory(const std::string& from, const std::string& to) {
  // The names are map keys and can't be changed in place, so each map is built anew. Both are
  // done, as this rename survives a power cut.
  for (Entries* entries : {&entries_, &durable_entries_}) {
    Entries moved;
    for (auto& [name, node] : *entries) {
      const bool below = name.size() > from.size() && name.starts_with(from) && name[from.size()] == '/';
      // From "sub" to "old", "sub/A.PRG" becomes "old" + "/A.PRG" and an entry "sub" itself
      // becomes "old". The test for the slash leaves "subway/A" alone.
      moved[below ? to + name.substr(from.size()) : name == from ? to : name] = node;
    }
    *entries = std::move(moved);
  }
  // Only where the held directory is now changes. held_part_ stays as the run spelled it, since
  // Resolved compares the run's names with it.
  if (holding_ && (held_name_ == from || held_name_.starts_with(from + "/"))) {
    held_name_ = to + held_name_.substr(from.size());
  }
}

std::string MemoryFileSystem::Resolved(const std::string& name) const {
  const std::size_t length = platform::DirectoryPartLength(name, platform::PathStyle::kPosix);
  // The directory part is compared with its slash, as held_part_ has it. Names with another
  // directory part, or with nothing after it, are taken as they are.
  if (!holding_ || length == name.size() || name.compare(0, length, held_part_) != 0 ||
      length != held_part_.size()) {
    return name;
  }
  // Held as "sub/" and since renamed to "old", "sub/A.PRG" gives "old/A.PRG". For "." no prefix is
  // put on, because keys at the top have none.
  return held_name_ == "." ? name.substr(length) : held_name_ + "/" + name.substr(length);
}

std::string MemoryFileSystem::ResolvedDirectory(const std::string& directory) const {
  // Directories are given without the final slash, so the held part has to go through
  // DirectoryNamed before the two can be compared.
  if (holding_ && directory == platform::DirectoryNamed(held_part_, platform::PathStyle::kPosix)) {
    return held_name_;
  }
  return directory;
}

std::optional<std::string> MemoryFileSystem::Contents(const std::string& name) const {
  const auto found = entries_.find(name);
  // Gives what the run would read now, flushed or not. A directory or link gives nothing, which is
  // different from the empty text of an empty file.
  if (found == entries_.end() || found->second->kind != EntryKind::RegularFile) return std::nullopt;
  return found->second->bytes;
}

bool MemoryFileSystem::Exists(const std::string& name) const { return entries_.count(name) != 0; }

bool MemoryFileSystem::SameFile(const std::string& a, const std::string& b) const {
  return Exists(a) && Exists(b) && entries_.at(a) == entries_.at(b);
}

std::vector<std::string> MemoryFileSystem::Names() const {
  std::vector<std::string> names;
  for (const auto& [name, node] : entries_) names.push_back(name);
  return names;
}

void MemoryFileSystem::LosePower() {
  EndProcess();
  // Undoes each creation, rename and removal whose directory was not flushed. Nodes are shared and
  // not copied, so permissions, owners, times and access lists stay as they were last set.
  entries_ = durable_entries_;
  for (auto& [name, node] : entries_) {
    // With "old" flushed and "new" written since, both texts become empty. A node with two names
    // is visited twice, but the second visit finds the texts equal and changes nothing.
    if (node->bytes != node->durable_bytes) node->durable_bytes.clear();
    node->bytes = node->durable_bytes;
  }
}

void MemoryFileSystem::EndProcess() {
  open_.clear();
  LeaveDirectory();
  // calls_ and call_log_ are not reset, so numbering goes on into the next run: after 40 calls, a
  // fault for that run's third call needs on_call 43. Faults for it must be set after this, as
  // they are cleared here.
  crashed_ = false;
  crash_at_call = 0;
  faults.clear();
}

MemoryFileSystem::Verdict MemoryFileSystem::Enter(FsCall call, const std::string& name,
                                                  HostError& refusal) {
  // Counted even after a crash, when the call is refused. As the first call has number 1,
  // crash_at_call 0 and on_call 0 never match.
  ++calls_;
  call_log_.push_back(call);
  if (crashed_) {
    refusal = kGone;
    return Verdict::Refuse;
  }
  if (calls_ == crash_at_call) {
    // Set before the throw, so calls made while the stack unwinds, such as a destructor closing a
    // file, are refused and can't alter what the crash left.
    crashed_ = true;
    throw SimulatedCrash{};
  }
  // Runs before the fault is looked up, so the hook may add a fault for this very call, and before
  // names are resolved, so a directory it renames is already followed by this call.
  if (before_call) before_call(call, name);
  const auto fault = std::find_if(faults.begin(), faults.end(),
                                  [this](const Fault& f) { return f.on_call == calls_; });
  if (fault == faults.end()) return Verdict::Proceed;
  if (fault->out_of_memory) throw std::bad_alloc();
  // Other calls have no half-done form: for them a short_write fault falls through and refuses
  // with the fault's error.
  if (fault->short_write && call == FsCall::Write) return Verdict::ShortWrite;
  refusal = fault->error;
  return Verdict::Refuse;
}

MemoryFileSystem::OpenFile* MemoryFileSystem::Find(FileHandle handle) {
  const auto found = open_.find(handle.value);
  return found == open_.end() ? nullptr : &found->second;
}

HostError MemoryFileSystem::EnterDirectory(const std::string& directory_part, bool found_in_tree) {
  HostError refusal;
  // The old directory is let go before anything can fail, so after an error or a crash here no
  // directory is held and names are taken as given.
  LeaveDirectory();
  if (Enter(FsCall::EnterDirectory, directory_part, refusal) == Verdict::Refuse) return refusal;
  const std::string name = platform::DirectoryNamed(directory_part, platform::PathStyle::kPosix);
  const auto found = entries_.find(name);
  // Without found_in_tree a link is not refused here, but it counts as a directory only if names
  // lie below it in the map.
  if (found != entries_.end() && found->second->kind == EntryKind::SymbolicLink && found_in_tree) {
    return {HostErrorKind::Other, 40};  // ELOOP: a link where the walk found a directory
  }
  const bool exists = name == "." || std::any_of(entries_.begin(), entries_.end(), [&](const auto& entry) {
                        return entry.first.starts_with(name + "/") ||
                               (entry.first == name && entry.second->kind == EntryKind::Directory);
                      });
  if (!exists) return {HostErrorKind::PathNotFound, 2};
  holding_ = true;
  held_part_ = directory_part;
  held_name_ = name;
  return {};
}

void MemoryFileSystem::LeaveDirectory() {
  holding_ = false;
  held_part_.clear();
  held_name_.clear();
}

HostError MemoryFileSystem::ListDirectory(const std::string& given,
                                          std::vector<platform::DirectoryEntry>& entries) {
  HostError refusal;
  if (Enter(FsCall::ListDirectory, given, refusal) == Verdict::Refuse) return refusal;
  const std::string directory = ResolvedDirectory(given);
  // A directory is there while a name is in it, or once it is added as one, empty.
  const auto itself = entries_.find(directory);
  // Three ways to exist: being ".", being an entry of kind Directory, or, in the loop, having a
  // name anywhere below.
  bool found = directory == "." || (itself != entries_.end() && itself->second->kind == EntryKind::Directory);
  for (const auto& [name, node] : entries_) {
    if (InDirectory(name, directory)) {
      // For "sub" the first 4 characters of "sub/A.PRG" are cut, giving "A.PRG". Results are added
      // to what the caller's vector already holds.
      entries.push_back({name.substr(directory == "." ? 0 : directory.size() + 1),
                         node->kind == EntryKind::RegularFile});
    }
    // Deeper names count too: "sub/deep/A" makes "sub" exist, though it adds nothing to the list.
    found |= name.starts_with(directory + "/");
  }
  if (!found) return HostError{HostErrorKind::PathNotFound, 2};
  return {};
}

HostError MemoryFileSystem::Inspect(const std::string& given_name, platform::EntryInfo& info) {
  HostError refusal;
  if (Enter(FsCall::Inspect, given_name, refusal) == Verdict::Refuse) return refusal;
  const std::string name = Resolved(given_name);
  info = {};
  const auto found = entries_.find(name);
  // A missing name is no error: the caller learns of it from info, left at its defaults.
  if (found == entries_.end()) return {};
  info.kind = found->second->kind;
  // Tells of the permission bits only. A read-only mount or an immutable entry shows through
  // ProbeChange instead.
  info.read_only = (found->second->permissions & platform::kOwnerWriteBit) == 0;
  // The same constant as in GetIdentity, so a name inspected and a file opened can be matched by
  // device and number.
  info.device = 1;
  info.file_number = found->second->number;
  return {};
}

HostError MemoryFileSystem::ChangeRefusal(const std::string& name) const {
  // The mount is asked first, so it gives the reason when both apply. Immutable entries are
  // matched by the resolved name, not by node.
  if (read_only_mount) return {HostErrorKind::WriteProtected, 30};
  if (std::find(immutable.begin(), immutable.end(), name) != immutable.end()) {
    return {HostErrorKind::AccessDenied, 1};
  }
  return {};
}

HostError MemoryFileSystem::ProbeChange(const std::string& given_name, platform::ChangeProbe probe) {
  HostError refusal;
  if (Enter(FsCall::ProbeChange, given_name, refusal) == Verdict::Refuse) return refusal;
  // Adding an entry depends on the mount alone; the name passed on plays no part, since
  // ChangeRefusal returns before it looks at it.
  if (probe == platform::ChangeProbe::kAddEntries) return read_only_mount ? ChangeRefusal(given_name) : HostError{};
  const std::string name = Resolved(given_name);
  if (entries_.count(name) == 0) return {};
  if (probe == platform::ChangeProbe::kKeepOwner) {
    // As CreateExclusive and SetOwner would leave a new file.
    const Node& node = *entries_.at(name);
    if (runner_user == 0) return {};
    const bool member = std::find(runner_groups.begin(), runner_groups.end(), node.owner_group) != runner_groups.end();
    // For runner 1000 in group 1000 only, a file of user 1000 and group 50 is refused, unless
    // new_file_group is 50 and new files get that group anyway.
    if (node.owner_user == runner_user && (member || node.owner_group == new_file_group)) return {};
    return platform::AccessRefusal();
  }
  return ChangeRefusal(name);
}

HostError MemoryFileSystem::OpenRegular(FsCall call, const std::string& given_name, bool for_writing,
                                        FileHandle& handle) {
  HostError refusal;
  if (Enter(call, given_name, refusal) == Verdict::Refuse) return refusal;
  const std::string name = Resolved(given_name);
  const auto found = entries_.find(name);
  if (found == entries_.end()) return kNotFound;
  if (found->second->kind != EntryKind::RegularFile) return {HostErrorKind::NotRegularFile, 22};
  if (for_writing) {
    // Asked before the permission bits, so a read-only mount is reported as such even for a file
    // that also lacks its write bit.
    if (const HostError refused = ChangeRefusal(name)) return refused;
  }
  if (for_writing && (found->second->permissions & platform::kOwnerWriteBit) == 0) {
    return {HostErrorKind::AccessDenied, 13};
  }
  handle.value = next_handle_++;
  // The name is kept as the run gave it, so before_call sees that spelling in later calls on the
  // handle, even after the directory has moved.
  open_[handle.value] = OpenFile{found->second, given_name};
  return {};
}

HostError MemoryFileSystem::OpenForReading(const std::string& name, FileHandle& handle) {
  return OpenRegular(FsCall::OpenForReading, name, false, handle);
}

HostError MemoryFileSystem::OpenForWriting(const std::string& name, FileHandle& handle) {
  return OpenRegular(FsCall::OpenForWriting, name, true, handle);
}

HostError MemoryFileSystem::CreateExclusive(const std::string& given_name, std::uint32_t permissions,
                                            FileHandle& handle) {
  HostError refusal;
  if (Enter(FsCall::CreateExclusive, given_name, refusal) == Verdict::Refuse) return refusal;
  const std::string name = Resolved(given_name);
  if (read_only_mount) return ChangeRefusal(name);
  if (entries_.count(name) != 0) return {HostErrorKind::AlreadyExists, 17};
  auto node = NewNode(EntryKind::RegularFile);
  node->permissions = permissions;
  node->owner_user = runner_user;
  // The directory's group wins over the runner's; a runner with no groups at all gives its user
  // number as the group.
  node->owner_group = new_file_group != platform::FileStamp::kNoOwner ? new_file_group
                     : runner_groups.empty()                       ? runner_user
                                                                   : runner_groups.front();
  // Only the current map gets the entry. Until FlushDirectory, a power cut removes the file, even
  // if its content was flushed.
  entries_[name] = node;
  handle.value = next_handle_++;
  open_[handle.value] = OpenFile{node, given_name};
  return {};
}

HostError MemoryFileSystem::Read(FileHandle handle, char* buffer, std::size_t size,
                                 std::size_t& got) {
  // Looked up before Enter, which needs the name for the hook, but a bad handle is reported only
  // afterwards, so that call is counted and can be made to fail like any other.
  OpenFile* file = Find(handle);
  HostError refusal;
  if (Enter(FsCall::Read, file ? file->name : "", refusal) == Verdict::Refuse) return refusal;
  if (file == nullptr) return kBadHandle;
  const std::string& bytes = file->node->bytes;
  if (longest_read != 0) size = std::min(size, longest_read);
  // With 10 bytes, position 8 and size 4, this gives 2; at position 10 it gives 0, the end of the
  // file. The inner min keeps the unsigned subtraction from wrapping when the file was cut below
  // the position.
  got = std::min(size, bytes.size() - std::min(bytes.size(), file->position));
  std::copy_n(bytes.data() + file->position, got, buffer);
  file->position += got;
  return {};
}

HostError MemoryFileSystem::Write(FileHandle handle, const char* data, std::size_t size,
                                  std::size_t& written) {
  OpenFile* file = Find(handle);
  HostError refusal;
  // Set before Enter, so a refused or crashed write reports nothing written.
  written = 0;
  const Verdict verdict = Enter(FsCall::Write, file ? file->name : "", refusal);
  if (verdict == Verdict::Refuse) return refusal;
  if (file == nullptr) return kBadHandle;
  // A short write of 7 bytes stores 3 and still returns no error; the caller can tell only by
  // comparing written with size.
  const std::size_t count = verdict == Verdict::ShortWrite ? size / 2 : size;
  std::string& bytes = file->node->bytes;
  // Grows the file so that the replace lies within it: 6 bytes, position 4 and count 4 give 8. If
  // the file was cut below the position, the gap is filled with zero bytes.
  if (bytes.size() < file->position + count) bytes.resize(file->position + count);
  bytes.replace(file->position, count, data, count);
  file->position += count;
  written = count;
  Touch(*file->node);
  return {};
}

HostError MemoryFileSystem::CutToEmpty(FileHandle handle) {
  OpenFile* file = Find(handle);
  HostError refusal;
  if (Enter(FsCall::CutToEmpty, file ? file->name : "", refusal) == Verdict::Refuse) return refusal;
  if (file == nullptr) return kBadHandle;
  // The handle's position stays where it was, and durable_bytes keeps the old text. A power cut
  // before the next Flush therefore leaves the file empty, unless it was empty when last flushed.
  file->node->bytes.clear();
  Touch(*file->node);
  return {};
}

HostError MemoryFileSystem::GetStamp(FileHandle handle, platform::FileStamp& stamp) {
  OpenFile* file = Find(handle);
  HostError refusal;
  if (Enter(FsCall::GetStamp, file ? file->name : "", refusal) == Verdict::Refuse) return refusal;
  if (file == nullptr) return kBadHandle;
  stamp.seconds = file->node->modified;
  stamp.nanoseconds = 0;
  stamp.permissions = file->node->permissions;
  // Counted at the time of the call, so links added or names removed since the file was opened are
  // seen.
  stamp.links = LinksOf(*file->node);
  stamp.owner_user = file->node->owner_user;
  stamp.owner_group = file->node->owner_group;
  return {};
}

// As fchown: root sets both; another user only a group of its own, on a file of its own.
// A file left in another group loses its group bits, as the host's SetOwner does.
HostError MemoryFileSystem::SetOwner(FileHandle handle, const platform::FileStamp& stamp) {
  OpenFile* file = Find(handle);
  HostError refusal;
  if (Enter(FsCall::SetOwner, file ? file->name : "", refusal) == Verdict::Refuse) return refusal;
  if (file == nullptr) return kBadHandle;
  Node& node = *file->node;
  if (runner_user == 0) {
    node.owner_user = stamp.owner_user;
    node.owner_group = stamp.owner_group;
  } else if (node.owner_user == runner_user &&
             std::find(runner_groups.begin(), runner_groups.end(), stamp.owner_group) !=
                 runner_groups.end()) {
    node.owner_group = stamp.owner_group;
  }
  // Not an error: the call succeeds and the caller has to read the stamp to see it. Permissions
  // 0664 become 0604.
  if (node.owner_group != stamp.owner_group) node.permissions &= ~std::uint32_t{070};
  return {};
}

HostError MemoryFileSystem::CopyAccessControl(FileHandle from, FileHandle to) {
  OpenFile* source = Find(from);
  OpenFile* target = Find(to);
  HostError refusal;
  if (Enter(FsCall::CopyAccessControl, target ? target->name : "", refusal) == Verdict::Refuse) return refusal;
  if (source == nullptr || target == nullptr) return kBadHandle;
  // Replaces the target's list whole, so a source without one clears it.
  target->node->access_control = source->node->access_control;
  return {};
}

HostError MemoryFileSystem::SetModificationTime(FileHandle handle,
                                                const platform::FileStamp& stamp) {
  OpenFile* file = Find(handle);
  HostError refusal;
  if (Enter(FsCall::SetModificationTime, file ? file->name : "", refusal) == Verdict::Refuse) {
    return refusal;
  }
  if (file == nullptr) return kBadHandle;
  // clock_ is left alone, so the next change to the file takes the clock's next value, whatever
  // was set here. The stamp's nanoseconds are dropped.
  file->node->modified = stamp.seconds;
  return {};
}

HostError MemoryFileSystem::GetIdentity(FileHandle handle, platform::FileIdentity& identity) {
  OpenFile* file = Find(handle);
  HostError refusal;
  if (Enter(FsCall::GetIdentity, file ? file->name : "", refusal) == Verdict::Refuse) return refusal;
  if (file == nullptr) return kBadHandle;
  identity = {};
  identity.device = 1;
  // A file replaced under the same name shows another number; one appended to in place keeps its
  // number but shows a new size and time.
  identity.file_number = file->node->number;
  identity.size = file->node->bytes.size();
  identity.modified_seconds = file->node->modified;
  return {};
}

HostError MemoryFileSystem::Flush(FileHandle handle) {
  OpenFile* file = Find(handle);
  HostError refusal;
  if (Enter(FsCall::Flush, file ? file->name : "", refusal) == Verdict::Refuse) return refusal;
  if (file == nullptr) return kBadHandle;
  // Covers the content alone. A new or renamed file also needs FlushDirectory before its name
  // survives a power cut.
  file->node->durable_bytes = file->node->bytes;
  return {};
}

HostError MemoryFileSystem::Close(FileHandle handle) {
  // A close that fails, in any way, still lets go of the handle, as on POSIX.
  OpenFile* file = Find(handle);
  const bool known = file != nullptr;
  // Copied out because the erase destroys the record, and the erase comes before Enter because
  // Enter may throw or refuse.
  const std::string name = known ? file->name : "";
  open_.erase(handle.value);
  HostError refusal;
  if (Enter(FsCall::Close, name, refusal) == Verdict::Refuse) return refusal;
  return known ? HostError{} : kBadHandle;
}

HostError MemoryFileSystem::Rename(const std::string& given_from, const std::string& given_to) {
  HostError refusal;
  if (Enter(FsCall::Rename, given_from, refusal) == Verdict::Refuse) return refusal;
  const std::string from = Resolved(given_from);
  const std::string to = Resolved(given_to);
  const auto found = entries_.find(from);
  if (found == entries_.end()) return kNotFound;
  if (const HostError refused = ChangeRefusal(entries_.count(to) != 0 ? to : from)) return refused;
  const auto target = entries_.find(to);
  if (target != entries_.end() && target->second->kind == EntryKind::Directory) {
    return {HostErrorKind::AccessDenied, 21};
  }
  // Taken before the erase, which makes the iterator invalid. Renaming a file to its own name thus
  // puts the same node back.
  auto node = found->second;
  entries_.erase(found);
  // An old file at the target loses this name only in the current map; until FlushDirectory, a
  // power cut brings it back under that name, and the moved file under its former one if that was
  // durable.
  entries_[to] = node;
  return {};
}

HostError MemoryFileSystem::Remove(const std::string& given_name) {
  HostError refusal;
  if (Enter(FsCall::Remove, given_name, refusal) == Verdict::Refuse) return refusal;
  const std::string name = Resolved(given_name);
  // A name that is not there is reported as not found even on a read-only mount, so the refusal
  // counts only when there is something to remove.
  if (const HostError refused = ChangeRefusal(name); refused && entries_.count(name) != 0) return refused;
  if (entries_.erase(name) == 0) return kNotFound;
  return {};
}

HostError MemoryFileSystem::FlushDirectory(const std::string& given_directory) {
  HostError refusal;
  if (Enter(FsCall::FlushDirectory, given_directory, refusal) == Verdict::Refuse) return refusal;
  const std::string directory = ResolvedDirectory(given_directory);
  // Only the entries of that directory reach the disk.
  std::erase_if(durable_entries_, [&](const auto& entry) { return InDirectory(entry.first, directory); });
  // Copies names, not content: a file never flushed comes back empty after a power cut. After a
  // rename between directories, each needs its own flush; with only the target's done, the file
  // can be left under both names.
  for (const auto& [name, node] : entries_) {
    if (InDirectory(name, directory)) durable_entries_[name] = node;
  }
  return {};
}

HostError MemoryFileSystem::LockDirectory(const std::string& given_directory, FileHandle& lock,
                                          bool& held) {
  HostError refusal;
  held = false;
  if (Enter(FsCall::LockDirectory, given_directory, refusal) == Verdict::Refuse) return refusal;
  const std::string directory = ResolvedDirectory(given_directory);
  if (locked_by_another_run) return {HostErrorKind::Locked, 11};
  lock.value = next_handle_++;
  // The lock sits in the same table as open files, with no node, so open_handles() counts it and
  // EndProcess drops it.
  open_[lock.value] = OpenFile{nullptr, directory, 0, true};
  held = true;
  return {};
}

// Does not pass through Enter, so it is neither counted nor made to fail, and it still works after
// a crash. An unknown handle changes nothing.
void MemoryFileSystem::ReleaseDirectory(FileHandle lock) { open_.erase(lock.value); }

}  // namespace quorvane::testing
