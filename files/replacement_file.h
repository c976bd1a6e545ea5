#pragma once

#include <string>

#include "files/run_error.h"
#include "platform/host_file_system.h"

namespace quorvane::files {

// A program with other names (hard links) is not rewritten in place, which
// would change the text of every name: its new text is written into a new
// file beside it, which then takes the program's name by a rename.
//
// The new file is made with the program's permissions, owner, group and
// access control list, as far as the host keeps them, so the rename changes
// nothing about the program but its text. A new file that cannot keep the
// owner and group (a group member rewriting another user's program) stops
// the run before anything is written: the program would change owner.
// Until the rename the program is never touched, and every way out removes
// the new file.
class ReplacementFile {
 public:
  explicit ReplacementFile(platform::HostFileSystem& host) : host_(&host) {}
  // Removes a new file that has not taken the program's name.
  ~ReplacementFile() { Discard(); }
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  // Makes the new file for `program`, which must still be `must_be`, with
  // what `stamp` (the program's, as backed up) says of its permissions and
  // owner, and the program's own access list. Gives its handle, open for
  // writing; the caller writes, flushes and closes it. Stops the run
  // (RunError, OwnerNotKept) with nothing left behind.
  platform::FileHandle Create(const std::string& program, const platform::FileIdentity& must_be,
                              const platform::FileStamp& stamp);
  // Once the new file is closed: renames it over the program, which must
  // still be the file that was read, unchanged ("File changed by another
  // program" otherwise, the new file removed), and flushes the directory.
  void PutInPlace();
  // Removes the new file, closed already, unless it has taken the name.
  void Discard();

  // Whether the new file has taken the program's name: from then on the
  // name holds the whole new text.
  bool placed() const { return placed_; }
  // The new file, by its temporary name; empty when there is none.
  const std::string& name() const { return name_; }

 private:
  // The program, opened for reading, must still be `must_be`: a change
  // since the backup stops the run. Gives the handle, for its access list.
  platform::FileHandle OpenProgram();
  void CheckProgramUnchanged(FailureStep seen_at);
  // Creates the new file under the first free temporary name.
  platform::FileHandle CreateNewFile(std::uint32_t permissions);

  platform::HostFileSystem* host_;
  std::string program_;
  platform::FileIdentity must_be_;
  std::string name_;  // the new file, until it is renamed or removed
  bool placed_ = false;
};

// The stop of a new file that would give the program another owner or group.
class OwnerNotKept : public RunError {
 public:
  using RunError::RunError;
};

}  // namespace quorvane::files
