/*
 * Finds a host folder for each DOS drive named in the configured paths. MapConfiguredDrives skips
 * drives that have a folder, and for the product path's drive tries to infer one from the current
 * directory; a folder found goes into `drives` and into the drive's TQ_DRIVE_ variable in the
 * environment. The first drive left without a folder ends the work with a message, while an empty
 * string means that none was left.
 */
#include "frontend/drive_map.h"

#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <optional>
#include <string_view>
#include <vector>

#include "platform/dos_text.h"
#include "textui/text.h"

namespace tq {

namespace {

std::optional<char> DriveLetter(std::string_view path) {
  if (path.size() < 2 || path[1] != ':') return std::nullopt;
  const char c = DosUpper(path[0]);
  if (c >= 'A' && c <= 'Z') return c;
  return std::nullopt;
}

// Empty parts are dropped, so leading or doubled separators add nothing; with '\\' as separator a
// '/' splits too.
std::vector<std::string> Components(std::string_view path, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = start;
    while (end < path.size() && path[end] != separator && !(separator == '\\' && path[end] == '/'))
      ++end;
    if (end > start) parts.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// The folder of the product path's drive, if the current directory is the
// product path as a DOS program would see it there.
std::optional<std::string> InferredFolder(std::string_view productPath) {
  // substr(2) needs the drive prefix, which the caller has checked with DriveLetter.
  const std::vector<std::string> folders = Components(productPath.substr(2), '\\');
  for (const std::string& f : folders)
    if (f == "." || f == "..") return std::nullopt;
  char cwd[PATH_MAX];
  if (::getcwd(cwd, sizeof cwd) == nullptr) return std::nullopt;
  const std::vector<std::string> host = Components(cwd, '/');
  if (host.size() < folders.size()) return std::nullopt;
  // The product folders must match the end of the current directory, without regard to case.
  // "C:\APPS\TQ" run in /home/u/apps/tq has 2 of 4 folders matching, so base is 2 and drive C
  // becomes /home/u.
  const size_t base = host.size() - folders.size();
  for (size_t i = 0; i < folders.size(); ++i)
    if (DosUpper(host[base + i]) != DosUpper(folders[i])) return std::nullopt;
  std::string folder;
  for (size_t i = 0; i < base; ++i) folder += "/" + host[i];
  return folder.empty() ? std::string("/") : folder;
}

}  // namespace

std::string MapConfiguredDrives(const ConfigurationRecord& record, DriveFolders& drives) {
  const std::string_view product = TextView(record.paths[1]);
  for (const PathText& path : record.paths) {
    const std::optional<char> letter = DriveLetter(TextView(path));
    // A folder set for an earlier path counts here, so further paths on that drive pass straight
    // through.
    if (!letter || drives.Folder(*letter) != nullptr) continue;
    const std::string variable = std::string("TQ_DRIVE_") + *letter;
    if (DriveLetter(product) == letter) {
      if (std::optional<std::string> folder = InferredFolder(product)) {
        drives.Set(*letter, *folder);
        ::setenv(variable.c_str(), folder->c_str(), 1);
        continue;
      }
    }
    std::string message = "Drive ";
    message += *letter;
    message += ": has no folder: set " + variable + " to the host folder of drive ";
    message += *letter;
    message += ":";
    if (DriveLetter(product) == letter) {
      message += ", or run TQUILL51 in the product directory ";
      message += product;
    }
    return message;
  }
  return {};
}

}  // namespace tq
