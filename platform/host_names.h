// DOS names on the host: the one place that turns a DOS name into a host path.
//
//  - '\' and '/' both separate components; "." and ".." are resolved, and ".."
//    at a drive's root stays at the root.
//  - A drive letter maps to a host folder through the drive map it is given.
//    An unmapped drive holds nothing: its names fail with a status naming the
//    variable to set.
//  - A name without a drive is relative to the current directory it is given;
//    a name that starts with '\' and has no drive starts at the root of the
//    drive whose folder holds the current directory (the host root when none
//    does).
//  - Each component is matched against the existing entries without regard to
//    case, so "Attorney.DBF" opens ATTORNEY.DBF. A component that matches
//    nothing keeps its spelling in capitals, as DOS would create it.
//
// Cached, for the lifetime the owner gives it (Forget ends it): the listings
// of the directories looked into (directory_cache.h), each trusted only while
// a stat of its directory shows it unchanged. Nothing else is kept.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/directory_cache.h"
#include "platform/drive_folders.h"
#include "platform/status.h"

namespace tq {

struct ResolvedName {
  std::filesystem::path host;  // where the name lives (or would be created)
  bool exists = false;         // the whole name matched an existing entry
  // The folder of the drive the name lies on, where ".." stops and inside
  // which every write through the name must land.
  std::filesystem::path root;
};

// A name made only of plain components: a drive letter or none (and then not
// starting at a root), no "." or "..", no empty component. When each component
// exists as it is spelt, the name resolves to `directory` + '/' + `component`,
// since an exact spelling wins; so one look at that path can stand in for the
// component-by-component resolution.
struct SpeltName {
  std::string directory;  // host directory as the name spells it
  std::string component;  // the last component as spelt
  std::string Host() const { return directory + '/' + component; }
};

class HostNames {
 public:
  // `currentDirectory` is a host path; the process's when empty.
  HostNames(DriveFolders drives, std::string currentDirectory = {});

  DriveFolders& drives() { return drives_; }
  const std::string& currentDirectory() const { return current_; }
  DirectoryCache& cache() { return cache_; }
  const DirectoryCache& cache() const { return cache_; }

  // The full resolution; a failure for an unmapped drive or an unusable name
  // (empty, holding NUL).
  Result<ResolvedName> Resolve(std::string_view dosName);
  // nullopt for any name that is not plain (see SpeltName) and for a drive
  // that is not mapped.
  std::optional<SpeltName> Spelt(std::string_view dosName) const;
  // The host folder inside which a write through this name must land, after
  // links are followed; nullopt when its drive is not mapped.
  std::optional<std::string> WriteBoundOf(std::string_view dosName) const;

  // The host name of the entry of `dir` whose name equals `dosComponent`
  // without regard to case (an exact match wins), or nullopt.
  std::optional<std::string> MatchEntry(const std::string& dir, std::string_view dosComponent);

  // The status for a name that does not resolve: an unmapped drive names its
  // variable, anything else is "not found".
  Status Unresolved(std::string_view dosName) const;

  // Ends the cache's lifetime: the next answers read the directories afresh.
  void Forget() { cache_.Reset(); }

 private:
  // The drive folder holding `dir`, or the host root.
  std::string RootOf(const std::string& dir) const;

  DriveFolders drives_;
  std::string current_;
  DirectoryCache cache_;
};

// Whether the host real path `path` is `bound` or lies under it.
bool LiesInside(std::string_view path, std::string_view bound);
// The real path of what the open descriptor `fd` stands for (after every
// link), as the kernel has it; nullopt when it cannot tell.
std::optional<std::string> RealPathOf(int fd);
// Calls `visit` with each entry name of `dir` (without "." and ".."), read
// afresh, until it returns false. False when the directory cannot be read.
template <class Visit>
bool ForEachHostEntry(const std::string& dir, Visit&& visit);

}  // namespace tq

#include <dirent.h>

namespace tq {

template <class Visit>
bool ForEachHostEntry(const std::string& dir, Visit&& visit) {
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return false;
  while (struct dirent* e = ::readdir(d)) {
    const std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    if (!visit(std::string(name))) break;
  }
  ::closedir(d);
  return true;
}

}  // namespace tq
