#include "platform/host_directory.h"

#include <dirent.h>
#include <sys/stat.h>

#include "platform/directory_listing.h"
#include "platform/dos_name.h"

namespace tq {

bool ForEachHostEntry(const std::filesystem::path& dir,
                      const std::function<bool(const std::string&)>& visit) {
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return false;
  while (struct dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    if (!visit(name)) break;
  }
  ::closedir(d);
  return true;
}

std::optional<std::string> MatchHostEntry(const std::filesystem::path& dir,
                                          std::string_view dosComponent) {
  const std::string exact(dosComponent);
  const std::string upper = DosUpper(dosComponent);
  // The kept listing answers a name that is not there in any letters at once.
  const std::optional<bool> may = MayHoldEntry(dir.string(), upper);
  if (may && !*may) return std::nullopt;
  auto exists = [&](const std::string& name) {
    struct stat st {};
    return ::lstat((dir / name).c_str(), &st) == 0;
  };
  if (exists(exact)) return exact;
  if (upper != exact && exists(upper)) return upper;
  // A name in other letters on the host: the kept listing knows its spelling.
  if (std::optional<std::string> kept = KeptOtherSpelling(dir.string(), upper)) {
    if (exists(*kept)) return kept;
  }
  std::optional<std::string> found;
  ForEachHostEntry(dir, [&](const std::string& name) {
    if (DosUpper(name) != upper) return true;
    found = name;
    return false;
  });
  return found;
}

}  // namespace tq
