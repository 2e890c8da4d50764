// What the programs that read no configuration of their own (tqtable, tqdata,
// tqsetup) need of a product directory: the product path its Tquill.CFG
// holds, and through it the drive map, made by the one drive inference.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/drives/drive_folders.h"
#include "platform/files/file_system.h"
#include "table/file_env.h"

namespace tq::office {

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

// A table view of the product directory `folder` on the host, under its
// product drives.
class ProductEnv : public table::HostEnv {
 public:
  explicit ProductEnv(const std::filesystem::path& folder)
      : HostEnv(ProductDrives(folder.string()), folder) {}
};

}  // namespace tq::office
