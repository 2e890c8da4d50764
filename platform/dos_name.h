// DOS file names on the host. Every file name the programs use is a DOS name;
// this is the one place that turns one into a host path.
//
//  - '\' and '/' both separate components; "." and ".." are resolved, and ".."
//    at a drive's root stays at the root.
//  - A drive letter maps to a host folder through the environment variable
//    TQ_DRIVE_<letter> (TQ_DRIVE_C=/home/office/dos/c). An unmapped drive holds
//    nothing: names on it do not resolve.
//  - A name without a drive is relative to the current directory; a name that
//    starts with '\' and has no drive starts at the root of the drive whose
//    folder holds the current directory (the host root when none does).
//  - Each component is matched against the existing entries without regard to
//    case, so "Attorney.DBF" opens ATTORNEY.DBF. A component that matches
//    nothing keeps its spelling in capitals, as DOS would create it.
//
// Failures show as nullopt (an unmapped drive, an unusable name, an unknown
// current directory); a missing file is a resolution with `exists` false.
// Cached: each drive's folder in canonical form, per value of its variable
// (the variable itself is read for every name), and, through
// directory_listing.h, the listings of the directories looked into.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dos_text.h"

namespace tq {

struct ResolvedName {
  std::filesystem::path host;  // where the name lives (or would be created)
  bool exists = false;         // the whole name matched an existing entry
  // The folder of the drive the name lies on, where ".." stops: what
  // WriteBoundOf gives for the name.
  std::filesystem::path root;
};

// nullopt when the name is unusable: an unmapped drive, an empty name, or a
// component that cannot be a host name (holds NUL).
std::optional<ResolvedName> ResolveDosName(std::string_view dosName);

// A name made only of plain components: a drive letter or none (and then not
// starting at a root), no "." or "..", no empty component. When each component
// exists as it is spelt, the name resolves to `directory` + '/' + `component`,
// since an exact spelling wins; so one look at that path can stand in for the
// component-by-component resolution. When it does not exist so, only
// ResolveDosName can tell where the name lives.
struct SpeltName {
  std::string directory;  // host directory as the name spells it; empty for
                          // the current directory (a name without drive or
                          // directory), which then needs no path
  std::string component;  // the last component as spelt

  // The host path, relative to the current directory when `directory` is empty.
  std::string Host() const { return directory.empty() ? component : directory + '/' + component; }
};
// nullopt for any other name, and when the current directory is unknown.
std::optional<SpeltName> SpeltHostName(std::string_view dosName);

// The host folder of a drive letter, or nullopt when it is not mapped.
std::optional<std::filesystem::path> DriveFolder(char letter);

// The host folder inside which a write through this name must land, after
// links are followed: the drive's folder for a name with a drive letter; for a
// name without one, the drive folder holding the current directory, which is
// also where such a name's ".." stops (the host root when no drive holds the
// current directory). nullopt when the drive is not mapped or the current
// directory is unknown.
std::optional<std::string> WriteBoundOf(std::string_view dosName);
// Whether the host real path `path` is `bound` or lies under it.
bool LiesInside(std::string_view path, std::string_view bound);
// The real path of what the open descriptor `fd` stands for (after every
// link), as the kernel has it; nullopt when it cannot tell.
std::optional<std::string> RealPathOf(int fd);

}  // namespace tq
