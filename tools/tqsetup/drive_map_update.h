// Writing the user's drive map file from set-up: what would change, and the
// write itself, which replaces a file that differs only when asked to.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/drives/drive_map_file.h"

namespace tq::setup {

struct DriveMapPlan {
  enum class Action { kCreate, kUpToDate, kReplace };
  Action action = Action::kCreate;
  std::string text;     // the file to write
  std::string changes;  // for a replacement: "C: /old/c becomes /new/c; D: /d is added"
  std::string error;    // the drives cannot be written as a map file
};

// What writing `drives` over `existing` (nullopt: no file yet) does. The
// existing file's drives are compared by folder, a trailing / aside; one
// that does not read as a map is replaced.
DriveMapPlan PlanDriveMap(const std::optional<std::string>& existing,
                          std::vector<DriveMapEntry> drives);

struct DriveMapWrite {
  std::string path;  // the user's map file
  std::vector<DriveMapEntry> drives;
  bool replace = false;  // replace a differing file without asking
  // Asks the user; nullopt when there is no one to ask (no terminal).
  std::function<std::optional<bool>(const std::string& question)> ask;
};

struct DriveMapWritten {
  std::string what;      // "created", "up to date", "replaced", "left alone: ..."
  std::string error;     // the file could not be written
  bool unasked = false;  // left alone because no one could be asked
};

// Writes the map file under a temporary name in its folder (made when
// missing) and renames it over the old one.
DriveMapWritten WriteDriveMap(const DriveMapWrite& request);

}  // namespace tq::setup
