/*
 * Splits a host path into folder and name and tells whether two such files share a folder.
 */
#include <system_error>

#include "dataentry/tqtable/commands.h"

namespace tq::tqtable {

HostFile SplitHostFile(const std::string& argument) {
  const std::filesystem::path path(argument);
  HostFile file;
  file.folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  file.name = path.filename().string();
  return file;
}

bool SameFolder(const HostFile& a, const HostFile& b) {
  std::error_code ec;
  if (std::filesystem::equivalent(a.folder, b.folder, ec)) return true;
  // Where the file system gives an error, the spellings decide: "./a" matches "a".
  return !ec ? false : a.folder.lexically_normal() == b.folder.lexically_normal();
}

}  // namespace tq::tqtable
