#include "office/drive_map.h"

#include <vector>

#include "platform/drives/drive_inference.h"
#include "textui/text.h"

namespace tq {

std::string MapConfiguredDrives(const ConfigurationRecord& record, DriveFolders& drives,
                                std::string_view program, bool passOnToChildren) {
  std::vector<std::string> paths;
  for (const PathText& path : record.paths) paths.emplace_back(TextView(path));
  const DriveNeeds needs{.productPath = paths[1],
                         .productDirectory = {},
                         .paths = paths,
                         .program = program,
                         .passOnToChildren = passOnToChildren};
  return MapDrives(needs, drives);
}

}  // namespace tq
