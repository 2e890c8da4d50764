// The drive map: which host folder each DOS drive letter stands for. Made
// once (from the drive map files and the TQ_DRIVE_<letter> variables, see
// drive_map_sources.h, or set by the caller) and passed to the host file
// system, so that no name reads the environment.
#pragma once

#include <array>
#include <optional>
#include <string>

namespace tq {

class DriveFolders {
 public:
  DriveFolders() = default;
  // The folders that the variables TQ_DRIVE_A ... TQ_DRIVE_Z name now, and
  // nothing of the map files.
  static DriveFolders FromEnvironment();

  // Maps a drive letter (either case) to a host folder, kept in canonical
  // form when it exists; an empty folder unmaps the letter. `origin` says,
  // for messages, where the folder came from: its variable when empty.
  void Set(char letter, const std::string& folder, std::string origin = {});
  // The folder of a drive, or nullopt when the letter is not mapped.
  const std::string* Folder(char letter) const;
  // Where the folder of a mapped drive came from ("TQ_DRIVE_D").
  std::string Origin(char letter) const;
  // The mapped folder, among all, that holds the host path `path` (the
  // longest one), or nullopt when none does.
  std::optional<std::string> FolderHolding(const std::string& path) const;
  // The letter of that folder's drive.
  std::optional<char> LetterHolding(const std::string& path) const;

 private:
  std::array<std::string, 26> folders_;
  std::array<std::string, 26> origins_;
};

}  // namespace tq
