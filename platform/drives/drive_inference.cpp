/*
 * Finds the host folder of the product path's drive by matching that path against the end of a
 * host directory, then checks that the drives of the needed paths have folders that exist.
 * MapDrives changes the map it is given and infers only for a letter still unmapped, so the map
 * files and variables must be loaded into it first. It stops at the first path that fails and
 * returns the message for that one alone.
 */
#include "platform/drives/drive_inference.h"

#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "platform/dos_text.h"

namespace tq {

namespace {

// Empty parts are dropped, so leading, doubled and trailing separators make no difference. A
// backslash separates only in DOS paths, since a host file name may contain one.
std::vector<std::string> Components(std::string_view path, bool dos) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = start;
    while (end < path.size() && path[end] != '/' && !(dos && path[end] == '\\')) ++end;
    if (end > start) parts.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

std::string CurrentDirectory() {
  char cwd[PATH_MAX];
  // The empty result is refused by InferDriveFolder, which wants a path that starts with a slash.
  if (::getcwd(cwd, sizeof cwd) == nullptr) return {};
  return cwd;
}

bool IsFolder(const std::string& path) {
  // With the error code the call does not throw; a folder that cannot be examined counts as none.
  std::error_code ec;
  return std::filesystem::is_directory(path, ec);
}

}  // namespace

std::optional<char> DriveLetterOf(std::string_view dosPath) {
  if (dosPath.size() < 2 || dosPath[1] != ':') return std::nullopt;
  const char c = DosUpper(dosPath[0]);
  if (c >= 'A' && c <= 'Z') return c;
  return std::nullopt;
}

std::optional<std::string> InferDriveFolder(std::string_view productPath,
                                            std::string_view productDirectory) {
  if (!DriveLetterOf(productPath)) return std::nullopt;
  const std::vector<std::string> folders = Components(productPath.substr(2), true);
  // The match below goes name by name and resolves nothing, so these two could not be compared
  // with a host folder.
  for (const std::string& f : folders)
    if (f == "." || f == "..") return std::nullopt;
  const std::vector<std::string> host = Components(productDirectory, false);
  if (productDirectory.empty() || productDirectory.front() != '/') return std::nullopt;
  if (host.size() < folders.size()) return std::nullopt;
  const size_t base = host.size() - folders.size();
  for (size_t i = 0; i < folders.size(); ++i)
    if (DosUpper(host[base + i]) != DosUpper(folders[i])) return std::nullopt;
  std::string folder;
  for (size_t i = 0; i < base; ++i) folder += "/" + host[i];
  return folder.empty() ? std::string("/") : folder;
}

std::string MapDrives(const DriveNeeds& needs, DriveFolders& drives) {
  const std::optional<char> productDrive = DriveLetterOf(needs.productPath);
  if (productDrive && drives.Folder(*productDrive) == nullptr) {
    const std::string directory =
        needs.productDirectory.empty() ? CurrentDirectory() : std::string(needs.productDirectory);
    if (std::optional<std::string> folder = InferDriveFolder(needs.productPath, directory)) {
      drives.Set(*productDrive, *folder);
      if (needs.passOnToChildren) {
        // The variable may exist already, since an empty one maps nothing; the call therefore
        // overwrites it.
        const std::string variable = std::string("TQ_DRIVE_") + *productDrive;
        ::setenv(variable.c_str(), folder->c_str(), 1);
      }
    }
  }
  for (const std::string& path : needs.paths) {
    const std::optional<char> letter = DriveLetterOf(path);
    // A path without a drive letter asks nothing of the map.
    if (!letter) continue;
    const std::string variable = std::string("TQ_DRIVE_") + *letter;
    const std::string drive = std::string(1, *letter) + ":";
    if (const std::string* folder = drives.Folder(*letter)) {
      if (IsFolder(*folder)) continue;
      return drives.Origin(*letter) + " names " + *folder + ", which is no folder: drive " + drive +
             " has nothing to read or write; make the folder, or set " + variable +
             " to the host folder of drive " + drive;
    }
    std::string message = "Drive " + drive + " has no folder: set " + variable +
                          " to the host folder of drive " + drive;
    // Only the product path's drive can be inferred, so only there does running in another
    // directory help.
    if (letter == productDrive && !needs.program.empty()) {
      message += ", or run ";
      message += needs.program;
      message += " in the product directory ";
      message += needs.productPath;
    }
    return message;
  }
  return {};
}

}  // namespace tq
