#include "platform/files/directory_cache.h"

#include <dirent.h>
#include <sys/statfs.h>
#include <time.h>

#include <utility>

#include "platform/dos_text.h"
#include "platform/files/temporary_names.h"

namespace tq {

namespace {

constexpr int64_t kNanosecond = 1;
constexpr int64_t kMillisecond = 1'000'000 * kNanosecond;
constexpr int64_t kSecond = 1000 * kMillisecond;

int64_t Nanoseconds(const struct timespec& t) {
  return static_cast<int64_t>(t.tv_sec) * kSecond + t.tv_nsec;
}

bool SameTime(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// The step in which the file system at `path` advances a directory's
// modification time. Local Linux file systems take it from the kernel's coarse
// clock (a few milliseconds); a network or FUSE drive may keep whole or even
// two seconds (FAT), and its clock is another machine's.
int64_t GranularityOf(const std::string& path) {
  struct statfs fs {};
  if (::statfs(path.c_str(), &fs) != 0) return 2 * kSecond;
  switch (static_cast<unsigned long>(fs.f_type)) {
    case 0xEF53:      // ext2/3/4
    case 0x01021994:  // tmpfs
    case 0x58465342:  // xfs
    case 0x9123683E:  // btrfs
    case 0x794C7630:  // overlayfs
      return 50 * kMillisecond;
    default:
      return 2 * kSecond;
  }
}

}  // namespace

void DirectoryCache::Listing::Add(std::string_view name) {
  names.Add(HashOfUpper(name));
  std::string upper = DosUpper(name);
  if (upper != name) otherLetters[std::move(upper)] = std::string(name);
}

bool DirectoryCache::Read(const std::string& path, const struct stat& st, Listing& listing) {
  // The moment is taken before the reading: a change after it is either read
  // or has a later time than the one kept.
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  DIR* d = ::opendir(path.c_str());
  if (d == nullptr) return false;
  ++reads_;
  listing = Listing{};
  listing.device = st.st_dev;
  listing.inode = st.st_ino;
  listing.modified = st.st_mtim;
  listing.settled = Nanoseconds(now) - Nanoseconds(st.st_mtim) > GranularityOf(path);
  while (struct dirent* e = ::readdir(d)) {
    const std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    listing.Add(name);
    if (IsLeftBehind(name)) listing.leftBehind.emplace_back(name);
  }
  ::closedir(d);
  return true;
}

DirectoryCache::Listing* DirectoryCache::ListingOf(const std::string& directory, bool onlyIfKept) {
  const std::string path = directory.empty() ? std::string(".") : directory;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return nullptr;
  auto it = listings_.find(directory);
  if (it != listings_.end()) {
    Listing& l = it->second;
    if (l.settled && l.device == st.st_dev && l.inode == st.st_ino &&
        SameTime(l.modified, st.st_mtim))
      return &l;
  }
  if (onlyIfKept) return nullptr;
  Listing fresh;
  if (!Read(path, st, fresh)) return nullptr;
  Listing& kept = listings_[directory];
  kept = std::move(fresh);
  return &kept;
}

std::optional<bool> DirectoryCache::MayHold(const std::string& directory,
                                            std::string_view component, bool onlyIfKept) {
  const Listing* listing = ListingOf(directory, onlyIfKept);
  if (listing == nullptr) return std::nullopt;
  return listing->names.Contains(HashOfUpper(component));
}

std::optional<std::string> DirectoryCache::OtherSpelling(const std::string& directory,
                                                         std::string_view component) {
  // Read when not trusted: the caller would read the whole directory else.
  const Listing* listing = ListingOf(directory, false);
  if (listing == nullptr) return std::nullopt;
  auto it = listing->otherLetters.find(DosUpper(component));
  if (it == listing->otherLetters.end()) return std::nullopt;
  return it->second;
}

bool DirectoryCache::KnownState(const std::string& directory, struct stat& out) const {
  auto it = listings_.find(directory);
  if (it == listings_.end() || !it->second.settled) return false;
  out.st_dev = it->second.device;
  out.st_ino = it->second.inode;
  out.st_mtim = it->second.modified;
  return true;
}

std::vector<std::string> DirectoryCache::TakeLeftBehind(const std::string& directory) {
  auto it = listings_.find(directory);
  if (it == listings_.end()) return {};
  return std::exchange(it->second.leftBehind, {});
}

void DirectoryCache::NoteOwnEntry(const struct stat& before, const struct stat& after,
                                  std::string_view name) {
  for (auto& [path, l] : listings_) {
    if (l.device != after.st_dev || l.inode != after.st_ino) continue;
    if (before.st_dev == l.device && before.st_ino == l.inode &&
        SameTime(before.st_mtim, l.modified)) {
      // Trusted from here on even when it was read in the tick of a change:
      // a directory this process keeps writing into would else be read
      // again for every file it writes.
      l.Add(name);
      l.modified = after.st_mtim;
      l.settled = true;
    } else {
      l.settled = false;  // read again at the next answer
    }
  }
}

}  // namespace tq
