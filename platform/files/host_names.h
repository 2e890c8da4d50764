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

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/drives/drive_folders.h"
#include "platform/files/directory_cache.h"
#include "platform/status.h"

namespace tq {

struct ResolvedName {
  std::filesystem::path host;  // where the name lives (or would be created)
  bool exists = false;         // the whole name matched an existing entry
  // The folder of the drive the name lies on, where ".." stops and inside
  // which every write through the name must land.
  std::filesystem::path root;
  // When it exists: the lstat of the entry, as the resolution found it.
  struct stat entry {};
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

// An open descriptor (O_PATH) of a host directory, closed when the last
// holder lets it go.
struct DirectoryHandle {
  int fd = -1;
  dev_t device = 0;
  ino_t inode = 0;
  std::string bound;  // the drive folder it was found inside of
  DirectoryHandle() = default;
  DirectoryHandle(const DirectoryHandle&) = delete;
  DirectoryHandle& operator=(const DirectoryHandle&) = delete;
  ~DirectoryHandle();
};

class HostNames {
 public:
  // `currentDirectory` is a host path; the process's when empty.
  HostNames(DriveFolders drives, std::string currentDirectory = {});
  HostNames(const HostNames&) = delete;
  HostNames& operator=(const HostNames&) = delete;

  DriveFolders& drives() { return drives_; }
  // A component that matches nothing keeps the spelling it is given, not
  // capitals: for a host tool whose new files are named as a person spelt
  // them (the set-up, after the files it installs).
  void KeepNewSpellings() { keepNewSpellings_ = true; }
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
  // The drive letter the name lies on: its own, or that of the drive whose
  // folder holds the current directory; nullopt for none.
  std::optional<char> DriveLetterOf(std::string_view dosName) const;

  // The host name of the entry of `dir` whose name equals `dosComponent`
  // without regard to case (an exact match wins), or nullopt; its lstat in
  // `found` when that is given.
  std::optional<std::string> MatchEntry(const std::string& dir, std::string_view dosComponent,
                                        struct stat* found = nullptr);

  // The status for a name that does not resolve: an unmapped drive names its
  // variable, anything else is "not found".
  Status Unresolved(std::string_view dosName) const;

  // The directory `dir` opened, when after links it lies inside `bound`;
  // nullptr with errno otherwise (ENOENT for one outside). Kept for the next
  // file written there while the directory stays the one it was, so that a
  // rewrite of many files opens and checks its directories once.
  std::shared_ptr<const DirectoryHandle> OpenDirectory(const std::string& dir,
                                                       const std::string& bound);

  // This process, for the names of its temporaries; its user and group, and
  // the permissions a file it creates gets, for what it replaces.
  uint64_t process() const { return process_; }
  uid_t user() const { return user_; }
  gid_t group() const { return group_; }
  mode_t newFileMode() const { return newFileMode_; }

  // Ends the cache's lifetime: the next answers read the directories afresh.
  void Forget() {
    cache_.Reset();
    directories_.clear();
  }

 private:
  // The drive folder holding `dir`, or the host root.
  std::string RootOf(const std::string& dir) const;

  DriveFolders drives_;
  bool keepNewSpellings_ = false;
  std::string current_;
  DirectoryCache cache_;
  std::unordered_map<std::string, std::shared_ptr<const DirectoryHandle>> directories_;
  uint64_t process_ = 0;
  uid_t user_ = 0;
  gid_t group_ = 0;
  mode_t newFileMode_ = 0644;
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
