#include "platform/directory_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "platform/dos_text.h"
#include "platform/name_hashes.h"

namespace tq {

namespace {

// What a listed directory reports: every change of its entries, and its own
// moving or deletion.
constexpr uint32_t kListingEvents =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;
// What a directory on the way to a listed one reports.
constexpr uint32_t kWayEvents = IN_DELETE_SELF | IN_MOVE_SELF;
// Any of these for any watch: some path may lead elsewhere now.
constexpr uint32_t kSelfEvents = IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT;

struct Listing {
  dev_t device = 0;
  ino_t inode = 0;
  NameHashes names;
  // The host spelling of each name that is not in capitals there (lease.wp
  // for LEASE.WP), so that such a name costs a look here rather than a
  // reading of the directory. Names in capitals, which this program's own
  // files are, take no room.
  std::unordered_map<std::string, std::string> otherLetters;

  void Add(std::string_view name) {
    names.Add(HashOfUpper(name));
    std::string upper = DosUpper(name);
    if (upper != name) otherLetters[std::move(upper)] = std::string(name);
  }
  void Remove(std::string_view name) {
    names.Remove(HashOfUpper(name));
    const std::string upper = DosUpper(name);
    if (upper == name) return;
    auto it = otherLetters.find(upper);
    if (it != otherLetters.end() && it->second == name) otherLetters.erase(it);
  }
};

struct PathEntry {
  int wd = -1;
  // Every directory on the way is watched, so the path leads to the listed
  // directory for as long as no report says otherwise.
  bool guarded = false;
};

// Whether a path is its own key: absolute, without empty, "." or ".."
// components, not ending in '/'.
bool IsKey(std::string_view d) {
  if (d.size() < 2 || d.front() != '/' || d.back() == '/') return false;
  size_t start = 1;
  for (size_t i = 1; i <= d.size(); ++i) {
    if (i < d.size() && d[i] != '/') continue;
    const size_t n = i - start;
    if (n == 0 || (d[start] == '.' && (n == 1 || (n == 2 && d[start + 1] == '.')))) return false;
    start = i + 1;
  }
  return true;
}

// The absolute form of a host directory path for use as a key, without empty
// components; empty when it cannot serve as one ("." or ".." in it: across a
// symbolic link those do not mean what they spell).
std::string KeyOf(const std::string& directory) {
  std::string in = directory;
  if (in.front() != '/') {
    char cwd[PATH_MAX];
    if (::getcwd(cwd, sizeof cwd) == nullptr) return {};
    in = std::string(cwd) + '/' + in;
  }
  std::string key;
  size_t i = 0;
  while (i < in.size()) {
    size_t j = in.find('/', i);
    if (j == std::string::npos) j = in.size();
    const std::string_view part(in.data() + i, j - i);
    i = j + 1;
    if (part.empty()) continue;
    if (part == "." || part == "..") return {};
    key += '/';
    key += part;
  }
  return key.empty() ? std::string("/") : key;
}

// Process-wide, like the kernel's own dentry cache: it holds nothing of the
// programs' state, only what the file system would answer again.
class DirectoryWatch {
 public:
  DirectoryWatch() { fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC); }
  ~DirectoryWatch() {
    ForgetAll();
    if (fd_ >= 0) ::close(fd_);
  }

  std::optional<bool> Look(const std::string& directory, uint32_t h, bool onlyIfKept) {
    if (fd_ < 0) return std::nullopt;
    std::lock_guard<std::mutex> lock(mutex_);
    Listing* listing = ListingOf(directory, onlyIfKept);
    if (listing == nullptr) return std::nullopt;
    return listing->names.Contains(h);
  }

  std::optional<std::string> OtherLetters(const std::string& directory, std::string_view upper) {
    if (fd_ < 0) return std::nullopt;
    std::lock_guard<std::mutex> lock(mutex_);
    Listing* listing = ListingOf(directory, true);
    if (listing == nullptr) return std::nullopt;
    auto it = listing->otherLetters.find(std::string(upper));
    if (it == listing->otherLetters.end()) return std::nullopt;
    return it->second;
  }

  void BeginMoment() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (moments_++ == 0) takenThisMoment_ = false;
  }
  void EndMoment() {
    std::lock_guard<std::mutex> lock(mutex_);
    --moments_;
  }
  void NoteCreated() {
    std::lock_guard<std::mutex> lock(mutex_);
    takenThisMoment_ = false;
  }
  void ForgetKept() {
    std::lock_guard<std::mutex> lock(mutex_);
    ForgetAll();
  }

 private:
  // The listing of `directory`, current as of the reports taken in; made
  // unless `onlyIfKept`. Called with the mutex held.
  Listing* ListingOf(const std::string& directory, bool onlyIfKept) {
    // The current directory is known by its identity, any other by its path.
    struct stat current {};
    std::string made;
    const std::string* key = &directory;
    if (directory.empty()) {
      if (::fstatat(AT_FDCWD, "", &current, AT_EMPTY_PATH) != 0) return nullptr;
    } else if (!IsKey(directory)) {
      made = KeyOf(directory);
      if (made.empty()) return nullptr;
      key = &made;
    }
    auto kept = [&] {
      return directory.empty() ? byIdentity_.count({current.st_dev, current.st_ino}) > 0
                               : byPath_.count(*key) > 0;
    };
    if (onlyIfKept && !kept()) return nullptr;
    if (moments_ == 0 || !takenThisMoment_) {
      Drain();
      takenThisMoment_ = moments_ > 0;
      if (onlyIfKept && !kept()) return nullptr;  // dropped by a report
    }
    return directory.empty() ? Current(current) : AtPath(*key);
  }

  static constexpr size_t kMaxListings = 64;
  static constexpr size_t kLargestEvent = sizeof(struct inotify_event) + NAME_MAX + 1;

  // The listing of the current directory, whose stat is `st`, known by its
  // identity, so that no path of it is needed.
  Listing* Current(const struct stat& st) {
    const std::pair<dev_t, ino_t> identity{st.st_dev, st.st_ino};
    if (auto it = byIdentity_.find(identity); it != byIdentity_.end()) return Find(it->second);
    if (listings_.size() >= kMaxListings) ForgetAll();
    const int wd = AddWatch(".", kListingEvents | IN_ONLYDIR);
    if (wd < 0) return nullptr;
    Listing* listing = Adopt(wd, st, ".");
    if (listing == nullptr) return nullptr;
    byIdentity_[identity] = wd;
    Drain();  // a change during the set-up, to this or any other listing
    auto it = byIdentity_.find(identity);
    return it == byIdentity_.end() ? nullptr : Find(it->second);
  }

  Listing* AtPath(const std::string& key) {
    if (auto it = byPath_.find(key); it != byPath_.end()) {
      Listing* listing = Find(it->second.wd);
      if (listing != nullptr && it->second.guarded) return listing;
      struct stat st {};
      if (listing != nullptr && ::stat(key.c_str(), &st) == 0 && st.st_dev == listing->device &&
          st.st_ino == listing->inode)
        return listing;
      byPath_.erase(it);  // another directory, or none, now stands at this path
    }
    struct stat st {};
    if (::stat(key.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return nullptr;
    if (listings_.size() >= kMaxListings) ForgetAll();
    // The way first, then the directory, then its reading: whatever moves
    // meanwhile is reported and undone by the drain below.
    bool guarded = WatchTheWay(key);
    int wd = AddWatch(key, kListingEvents | IN_ONLYDIR | IN_DONT_FOLLOW);
    if (wd < 0) {
      guarded = false;  // the directory itself is a link
      wd = AddWatch(key, kListingEvents | IN_ONLYDIR);
    }
    if (wd < 0 || Adopt(wd, st, key) == nullptr) return nullptr;
    byPath_[key] = PathEntry{wd, guarded};
    Drain();
    auto it = byPath_.find(key);
    return it == byPath_.end() ? nullptr : Find(it->second.wd);
  }

  // Watches each directory above `key` for being moved or deleted. False when
  // one of them is a symbolic link (its target can change unreported) or
  // cannot be watched.
  bool WatchTheWay(const std::string& key) {
    if (AddWatch("/", kWayEvents | IN_ONLYDIR) < 0) return false;
    for (size_t slash = key.find('/', 1); slash != std::string::npos;
         slash = key.find('/', slash + 1)) {
      if (AddWatch(key.substr(0, slash), kWayEvents | IN_ONLYDIR | IN_DONT_FOLLOW) < 0)
        return false;
    }
    return true;
  }

  int AddWatch(const std::string& path, uint32_t mask) {
    // Added to whatever the directory is watched for already, since a
    // directory can be listed and on the way to another at once.
    const int wd = ::inotify_add_watch(fd_, path.c_str(), mask | IN_MASK_ADD);
    if (wd >= 0) watches_.insert(wd);
    return wd;
  }

  // The listing of watch `wd`, made by reading the directory at `path` when
  // there is none yet. nullptr when the watch already lists another directory
  // (a race) or the directory cannot be read.
  Listing* Adopt(int wd, const struct stat& st, const std::string& path) {
    if (auto it = listings_.find(wd); it != listings_.end()) {
      Listing* l = it->second.get();
      return l->device == st.st_dev && l->inode == st.st_ino ? l : nullptr;
    }
    auto listing = std::make_unique<Listing>();
    listing->device = st.st_dev;
    listing->inode = st.st_ino;
    // Watched before it is read, so that a change during the read is applied
    // at the next drain. A name both read and reported is counted twice:
    // that can only make a name look present, never absent.
    DIR* d = ::opendir(path.c_str());
    if (d == nullptr) return nullptr;
    while (struct dirent* e = ::readdir(d)) {
      const std::string_view name = e->d_name;
      if (name == "." || name == "..") continue;
      listing->Add(name);
    }
    ::closedir(d);
    Listing* l = listing.get();
    listings_[wd] = std::move(listing);
    return l;
  }

  Listing* Find(int wd) {
    auto it = listings_.find(wd);
    return it == listings_.end() ? nullptr : it->second.get();
  }

  void Drain() {
    alignas(struct inotify_event) char buffer[16384];
    for (;;) {
      const ssize_t got = ::read(fd_, buffer, sizeof buffer);
      if (got <= 0) return;  // EAGAIN: nothing more has happened
      for (ssize_t at = 0; at < got;) {
        const auto* e = reinterpret_cast<const struct inotify_event*>(buffer + at);
        at += static_cast<ssize_t>(sizeof(struct inotify_event) + e->len);
        if (e->mask & IN_Q_OVERFLOW) {
          ForgetAll();
          continue;
        }
        if (!watches_.count(e->wd)) continue;  // a watch given up before
        if (e->mask & kSelfEvents) {
          // Rare, and any path through it may lead elsewhere now.
          ForgetAll();
          continue;
        }
        Listing* listing = Find(e->wd);
        if (listing == nullptr || e->len == 0) continue;
        const std::string_view name(e->name);
        if (e->mask & (IN_CREATE | IN_MOVED_TO)) listing->Add(name);
        if (e->mask & (IN_DELETE | IN_MOVED_FROM)) listing->Remove(name);
      }
      // A read with room left for the largest event took every event queued
      // when it was made; asking again would only be told there are none.
      if (static_cast<size_t>(got) + kLargestEvent <= sizeof buffer) return;
    }
  }

  void ForgetAll() {
    for (int wd : watches_) ::inotify_rm_watch(fd_, wd);
    watches_.clear();
    listings_.clear();
    byPath_.clear();
    byIdentity_.clear();
  }

  int fd_ = -1;
  std::mutex mutex_;
  int moments_ = 0;                  // moments held
  bool takenThisMoment_ = false;     // the reports were taken in since one began
  std::unordered_set<int> watches_;  // every watch added, listed or on the way
  std::unordered_map<int, std::unique_ptr<Listing>> listings_;  // by watch
  std::unordered_map<std::string, PathEntry> byPath_;
  std::map<std::pair<dev_t, ino_t>, int> byIdentity_;  // the current directory's listing
};

DirectoryWatch& Watch() {
  static DirectoryWatch watch;
  return watch;
}

}  // namespace

std::optional<bool> MayHoldEntry(const std::string& directory, std::string_view component) {
  return Watch().Look(directory, HashOfUpper(component), false);
}

std::optional<bool> MayHoldEntryIfKept(const std::string& directory, std::string_view component) {
  return Watch().Look(directory, HashOfUpper(component), true);
}

std::optional<std::string> KeptOtherSpelling(const std::string& directory,
                                             std::string_view component) {
  return Watch().OtherLetters(directory, DosUpper(component));
}

ListingMoment::ListingMoment() {
  Watch().BeginMoment();
}

ListingMoment::~ListingMoment() {
  Watch().EndMoment();
}

void NoteCreatedFile() {
  Watch().NoteCreated();
}

void ForgetListings() {
  Watch().ForgetKept();
}

}  // namespace tq
