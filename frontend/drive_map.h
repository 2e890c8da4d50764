// Every drive that a configured path names gets its host folder before the
// run writes anything. A drive's folder is the variable TQ_DRIVE_<letter>;
// without it, the product path's drive is inferred from the current directory
// when the product path's folders end the current directory's path
// (C:\TQUILL\ run in /home/office/dos/c/TQUILL maps C: to /home/office/dos/c),
// and the variable is set for this run, so that every DOS name sees the drive.
// Any other drive without its variable stops the run: without a mapping its
// names would resolve nowhere and its files would be skipped in silence.
#pragma once

#include <string>

#include "frontend/configuration.h"

namespace tq {

// Empty when every drive the paths name is mapped (or was inferred); else the
// message that names the variable to set.
std::string MapConfiguredDrives(const ConfigurationRecord& record);

}  // namespace tq
