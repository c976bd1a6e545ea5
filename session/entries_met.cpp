/*
 * Recognises repeated entries by joining the key EnterDirectory last set to each bare name.
 */
#include "session/entries_met.h"

#include "platform/path_names.h"

namespace quorvane::session {

platform::HostError EntriesMet::EnterDirectory(const std::string& directory_part) {
  platform::EntryInfo info;
  // Set before the look, so a refusal cannot leave the previous directory's key in force.
  directory_key_ = "path " + directory_part;
  // "src/." is the directory itself, whatever path leads to it.
  if (const platform::HostError error = files_.Inspect(directory_part + ".", info)) return error;
  if (info.kind == platform::EntryKind::Directory && info.file_number != 0) {
    directory_key_ = std::to_string(info.device) + ":" + std::to_string(info.file_number);
  }
  return {};
}

bool EntriesMet::FirstTime(const std::string& name) {
  // In directory 8:42, "src/a.prg" becomes "8:42/a.prg"; insert reports whether it was new.
  return met_.insert(directory_key_ + '/' + name.substr(platform::DirectoryPartLength(name))).second;
}

}  // namespace quorvane::session
