// Every drive that a configured path names gets its host folder before the
// run writes anything. A drive's folder is the variable TQ_DRIVE_<letter>;
// without it, the product path's drive is inferred from the current directory
// when the product path's folders end the current directory's path
// (C:\TQUILL\ run in /home/office/dos/c/TQUILL maps C: to /home/office/dos/c),
// and the drive is set in the drive map of the run's file system, and its
// variable too, so that the data-entry program started later inherits it.
// Any other drive without its variable stops the run: without a mapping its
// names would resolve nowhere and its files would be skipped in silence.
#pragma once

#include <string>

#include "frontend/configuration.h"
#include "platform/drive_folders.h"

namespace tq {

// Empty when every drive the paths name is mapped (or was inferred); else the
// message that names the variable to set. `drives` is the file system's map.
std::string MapConfiguredDrives(const ConfigurationRecord& record, DriveFolders& drives);

}  // namespace tq
