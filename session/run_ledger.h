#pragma once

#include <cstddef>
#include <mutex>
#include <optional>
#include <string>

#include "platform/host_file_system.h"
#include "session/files_by_identity.h"

namespace quorvane::session {

// What the programs of one run share, whichever job works on them: the
// files the run has rewritten and the backups it has put in place, by which
// file they are, so that a file reached twice is handled once and no backup
// of this run is replaced. Safe to use from several jobs at once.
class RunLedger {
 public:
  std::optional<FilesByIdentity::Met> Rewritten(const platform::FileIdentity& file) const {
    const std::lock_guard lock(mutex_);
    return Copy(rewritten_.Find(file));
  }
  void NoteRewritten(const platform::FileIdentity& file, const std::string& name, std::size_t directory) {
    const std::lock_guard lock(mutex_);
    rewritten_.Note(file, name, directory);
  }

  // Puts a backup in place with `place` (which gives whether it did) unless
  // the name it takes leads to a backup this run made for another program,
  // given then: the look, the placing and the note are one step for the
  // jobs, so that no two place a backup under one name unseen.
  template <typename Existing, typename Place>
  std::optional<FilesByIdentity::Met> PlaceBackup(Existing existing, Place place, const std::string& program) {
    const std::lock_guard lock(mutex_);
    platform::FileIdentity found;
    if (!backups_made_.empty() && existing(found)) {
      if (const FilesByIdentity::Met* made = backups_made_.Find(found)) return *made;
    }
    platform::FileIdentity placed;
    if (place(placed)) backups_made_.Note(placed, program);
    return std::nullopt;
  }

 private:
  static std::optional<FilesByIdentity::Met> Copy(const FilesByIdentity::Met* met) {
    if (met == nullptr) return std::nullopt;
    return *met;
  }

  mutable std::mutex mutex_;
  FilesByIdentity rewritten_;
  FilesByIdentity backups_made_;
};

}  // namespace quorvane::session
