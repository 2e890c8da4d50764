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
#include "platform/drives/drive_map_sources.h"

namespace tq {

// Empty when every drive the paths name has its folder (the product path's
// perhaps inferred, and set in `drives`, the run's file system's map); else
// the message that names the variable to set. `program` is named in the hint
// to run it in the product directory; with `passOnToChildren` an inferred
// drive's variable is set for the data-entry program started later.
std::string MapConfiguredDrives(const ConfigurationRecord& record, DriveFolders& drives,
                                std::string_view program = "tquill51",
                                bool passOnToChildren = true);

namespace office {

// The product's drive map files: the machine's, and the user's under
// $XDG_CONFIG_HOME/tquill51/.
inline constexpr std::string_view kSystemDriveMap = "/etc/tquill51/drives";
inline constexpr std::string_view kDriveMapFolder = "tquill51";

// The user's drive map file of this process; empty when neither
// XDG_CONFIG_HOME nor HOME names a folder.
std::string UserDriveMapPath();

// The drive map of this process: the product's map files and the TQ_DRIVE_
// variables. Every program that resolves DOS names reads it at start and
// stops on its error.
LoadedDrives HostDriveMap();

}  // namespace office

}  // namespace tq
