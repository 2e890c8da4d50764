#include "platform/host_directory.h"

#include <dirent.h>
#include <sys/stat.h>
#include <time.h>

#include <mutex>
#include <unordered_map>

#include "platform/dos_name.h"

namespace tq {

namespace {

struct Listing {
  int64_t directoryModifiedNs = 0;
  dev_t device = 0;
  ino_t inode = 0;
  std::shared_ptr<const std::vector<std::string>> names;
  std::unordered_map<std::string, std::string> byUpperName;  // first host name per DOS name
};

int64_t Nanoseconds(const struct timespec& t) {
  return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// How long after a directory's last change a listing must be taken before it
// may be kept: larger than the coarse clock tick of any file system's stamps.
constexpr int64_t kSettleNs = 50'000'000;

class ListingCache {
 public:
  std::shared_ptr<const Listing> Get(const std::filesystem::path& dir) {
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return nullptr;
    const int64_t modified = Nanoseconds(st.st_mtim);
    const std::string key = dir.string();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      auto it = cache_.find(key);
      if (it != cache_.end() && it->second->directoryModifiedNs == modified &&
          it->second->device == st.st_dev && it->second->inode == st.st_ino)
        return it->second;
    }
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    auto listing = Read(dir);
    if (!listing) return nullptr;
    listing->directoryModifiedNs = modified;
    listing->device = st.st_dev;
    listing->inode = st.st_ino;
    std::shared_ptr<const Listing> shared = std::move(listing);
    std::lock_guard<std::mutex> lock(mutex_);
    if (Nanoseconds(now) - modified > kSettleNs) {
      if (cache_.size() > 256) cache_.clear();
      cache_[key] = shared;
    } else {
      cache_.erase(key);
    }
    return shared;
  }

 private:
  static std::shared_ptr<Listing> Read(const std::filesystem::path& dir) {
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) return nullptr;
    auto listing = std::make_shared<Listing>();
    auto names = std::make_shared<std::vector<std::string>>();
    while (struct dirent* e = ::readdir(d)) {
      std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      listing->byUpperName.emplace(DosUpper(name), name);
      names->push_back(std::move(name));
    }
    ::closedir(d);
    listing->names = std::move(names);
    return listing;
  }

  std::mutex mutex_;
  std::unordered_map<std::string, std::shared_ptr<const Listing>> cache_;
};

// A transparent memo of directory listings; it holds no program state, only
// what the file system would answer again.
ListingCache& Cache() {
  static ListingCache cache;
  return cache;
}

bool EntryExists(const std::filesystem::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace

std::optional<std::string> MatchHostEntry(const std::filesystem::path& dir,
                                          std::string_view dosComponent) {
  const std::string exact(dosComponent);
  if (EntryExists(dir / exact)) return exact;
  const std::string upper = DosUpper(dosComponent);
  if (upper != exact && EntryExists(dir / upper)) return upper;
  std::shared_ptr<const Listing> listing = Cache().Get(dir);
  if (!listing) return std::nullopt;
  auto it = listing->byUpperName.find(upper);
  if (it == listing->byUpperName.end()) return std::nullopt;
  // The listing may be a moment old; trust it only for an entry still there.
  if (!EntryExists(dir / it->second)) return std::nullopt;
  return it->second;
}

std::shared_ptr<const std::vector<std::string>> ListHostDirectory(
    const std::filesystem::path& dir) {
  std::shared_ptr<const Listing> listing = Cache().Get(dir);
  if (!listing) return nullptr;
  return listing->names;
}

}  // namespace tq
