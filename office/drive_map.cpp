/*
 * Hands the configured paths to the platform's drive inference and supplies the product's own file
 * names for the drive map lookups.
 */
#include "office/drive_map.h"

#include <cstdlib>
#include <vector>

#include "platform/drives/drive_inference.h"

namespace tq {

std::string MapConfiguredDrives(const ConfigurationRecord& record, DriveFolders& drives,
                                std::string_view program, bool passOnToChildren) {
  std::vector<std::string> paths;
  for (const PathText& path : record.paths) paths.emplace_back(PathView(path));
  const DriveNeeds needs{.productPath = paths[1],
                         .productDirectory = {},
                         .paths = paths,
                         .program = program,
                         .passOnToChildren = passOnToChildren};
  return MapDrives(needs, drives);
}

namespace office {

namespace {

DriveMapFiles ProductDriveMapFiles() {
  return {.systemFile = std::string(kSystemDriveMap), .userFolder = std::string(kDriveMapFolder)};
}

}  // namespace

std::string UserDriveMapPath() {
  // The tq:: prefix is needed: inside office the plain name finds this function, which takes no
  // arguments, and hides the platform's. An unset variable is passed on as a null pointer.
  return tq::UserDriveMapPath(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"), kDriveMapFolder);
}

LoadedDrives HostDriveMap() {
  return tq::HostDriveMap(ProductDriveMapFiles());
}

}  // namespace office

}  // namespace tq
