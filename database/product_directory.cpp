#include "database/product_directory.h"

#include <array>

#include "platform/dos_file.h"
#include "platform/drive_inference.h"
#include "platform/drive_map_sources.h"
#include "platform/host_file_system.h"

namespace tq::db {

namespace {

constexpr std::string_view kConfigurationName = "Tquill.CFG";
constexpr size_t kPathFieldSize = 45;
constexpr size_t kProductPathField = 1;

}  // namespace

std::string ConfiguredProductPath(FileSystem& files) {
  DosFile file = OpenDosFile(files, kConfigurationName, OpenMode::kRead);
  std::array<char, kPathFieldSize> field{};
  if (!file.IsOpen() || !file.Seek(kProductPathField * kPathFieldSize) ||
      file.Read(field.data(), field.size()) != field.size()) {
    return std::string(kDefaultProductPath);
  }
  std::string path(field.data(), field.size());
  path.resize(path.find('\0') == std::string::npos ? path.size() : path.find('\0'));
  return path.empty() ? std::string(kDefaultProductPath) : path;
}

DriveFolders ProductDrives(const std::string& directory) {
  // The programs stop at their start on a map file they cannot use (each
  // main reads HostDriveMap first); a file spoilt since then leaves the
  // variables alone in force.
  LoadedDrives map = HostDriveMap();
  DriveFolders drives = map.error.empty() ? std::move(map.drives) : DriveFolders::FromEnvironment();
  HostFileSystem here(DriveFolders{}, directory);
  const std::string productPath = ConfiguredProductPath(here);
  // No path is needed here, so nothing can stop the program: the inference
  // only gives the product drive a folder.
  MapDrives({.productPath = productPath,
             .productDirectory = here.CurrentDirectory(),
             .paths = {},
             .program = {}},
            drives);
  return drives;
}

}  // namespace tq::db
