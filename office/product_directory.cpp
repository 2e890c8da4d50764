#include "office/product_directory.h"

#include <algorithm>
#include <array>

#include "office/drive_map.h"
#include "platform/drives/drive_inference.h"
#include "platform/files/dos_file.h"
#include "platform/files/host_file_system.h"

namespace tq::office {

namespace {

constexpr std::string_view kConfigurationName = "Tquill.CFG";
constexpr size_t kPathFieldSize = 45;
constexpr size_t kProductPathField = 1;

}  // namespace

std::string ConfiguredProductPath(FileSystem& files) {
  // As the front end loads it: the file's bytes over the default, so that a
  // short file keeps the rest of the default.
  std::array<char, kPathFieldSize> field{};
  std::copy(kDefaultProductPath.begin(), kDefaultProductPath.end(), field.begin());
  DosFile file = OpenDosFile(files, kConfigurationName, OpenMode::kRead);
  if (file.IsOpen() && file.Seek(kProductPathField * kPathFieldSize)) {
    std::array<char, kPathFieldSize> read{};
    size_t n = 0;
    while (n < read.size()) {
      const size_t got = file.Read(read.data() + n, read.size() - n);
      if (got == 0) break;
      n += got;
    }
    std::copy_n(read.begin(), n, field.begin());
  }
  std::string path(field.data(), field.size());
  path.resize(std::min(path.size(), path.find('\0')));
  return path;
}

DriveFolders ProductDrives(const std::string& directory) {
  // The programs stop at their start on a map file they cannot use (each
  // main reads HostDriveMap first); a file spoilt since then leaves the
  // variables alone in force.
  LoadedDrives map = tq::office::HostDriveMap();
  DriveFolders drives = map.error.empty() ? std::move(map.drives) : DriveFolders::FromEnvironment();
  HostFileSystem here(DriveFolders{}, directory);
  const std::string productPath = ConfiguredProductPath(here);
  // No path is needed here, so nothing can stop the program: the inference
  // only gives the product drive a folder.
  MapDrives({.productPath = productPath,
             .productDirectory = here.CurrentDirectory(),
             .paths = {},
             .program = {},
             .passOnToChildren = false},
            drives);
  return drives;
}

}  // namespace tq::office
