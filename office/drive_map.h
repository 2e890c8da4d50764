// Every drive that a configured path names gets its host folder before the
// run writes anything, through the one drive inference of the platform
// (platform/drive_inference.h): the variables, the product path's drive
// inferred from the current directory, and a stop with the variable to set
// for any drive still without a folder, or whose variable names no folder.
#pragma once

#include <string>
#include <string_view>

#include "office/configuration.h"
#include "platform/drives/drive_folders.h"

namespace tq {

// Empty when every drive the paths name has its folder (the product path's
// perhaps inferred, and set in `drives`, the run's file system's map); else
// the message that names the variable to set. `program` is named in the hint
// to run it in the product directory; with `passOnToChildren` an inferred
// drive's variable is set for the data-entry program started later.
std::string MapConfiguredDrives(const ConfigurationRecord& record, DriveFolders& drives,
                                std::string_view program = "tquill51",
                                bool passOnToChildren = true);

}  // namespace tq
