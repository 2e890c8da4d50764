// What the programs that read no configuration of their own (tqtable, tqdata,
// tqsetup) need of a product directory: the product path its Tquill.CFG
// holds, and through it the drive map, made by the one drive inference.
#pragma once

#include <string>
#include <string_view>

#include "platform/drive_folders.h"
#include "platform/file_system.h"

namespace tq::db {

// The product path of a configuration that does not say otherwise.
inline constexpr std::string_view kDefaultProductPath = "C:\\TQUILL\\";

// The product path in "Tquill.CFG" of the file system's current directory
// (its second field of 45 bytes, over the default as the front end reads it);
// the default when the file is missing.
std::string ConfiguredProductPath(FileSystem& files);

// The drive map of a program working in the host directory `directory`: the
// drive map files and the TQ_DRIVE_ variables (HostDriveMap), and the drive
// of the directory's product path inferred there when nothing maps it.
DriveFolders ProductDrives(const std::string& directory);

}  // namespace tq::db
