#include "platform/host_directory.h"

#include <dirent.h>
#include <limits.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/dos_name.h"

namespace tq {

namespace {

uint64_t HashOfUpper(std::string_view name) {
  // FNV-1a over the name in capitals.
  uint64_t h = 1469598103934665603ull;
  for (char c : name) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ull;
  }
  return h;
}

// A multiset of name hashes in one flat table (open addressing): a few bytes
// per entry, so a directory of 100,000 generated files stays small.
class HashCounts {
 public:
  void Add(uint64_t h) {
    if ((occupied_ + 1) * 2 > slots_.size()) Rebuild();
    Slot& s = Probe(h);
    if (!s.used) {
      s.used = true;
      s.hash = h;
      ++occupied_;
    }
    ++s.count;
  }
  void Remove(uint64_t h) {
    if (slots_.empty()) return;
    Slot& s = Probe(h);
    if (s.used && s.count > 0) --s.count;  // an empty slot stays in the chain
  }
  bool Contains(uint64_t h) const {
    if (slots_.empty()) return false;
    const size_t mask = slots_.size() - 1;
    for (size_t i = h & mask;; i = (i + 1) & mask) {
      const Slot& s = slots_[i];
      if (!s.used) return false;
      if (s.hash == h) return s.count > 0;
    }
  }

 private:
  struct Slot {
    uint64_t hash = 0;
    uint32_t count = 0;
    bool used = false;
  };
  // The slot that holds h, or the free slot that ends its chain.
  Slot& Probe(uint64_t h) {
    const size_t mask = slots_.size() - 1;
    for (size_t i = h & mask;; i = (i + 1) & mask) {
      Slot& s = slots_[i];
      if (!s.used || s.hash == h) return s;
    }
  }
  // Grows the table and drops the slots whose count fell to zero.
  void Rebuild() {
    std::vector<Slot> old = std::move(slots_);
    size_t live = 0;
    for (const Slot& s : old) live += s.used && s.count > 0;
    size_t size = 64;
    while (size < (live + 1) * 4) size *= 2;
    slots_.assign(size, Slot{});
    occupied_ = 0;
    for (const Slot& s : old)
      if (s.used && s.count > 0) {
        Slot& t = Probe(s.hash);
        t = s;
        ++occupied_;
      }
  }

  std::vector<Slot> slots_;
  size_t occupied_ = 0;  // used slots, empty ones included
};

struct WatchedDirectory {
  int wd = -1;
  dev_t device = 0;
  ino_t inode = 0;
  HashCounts names;
};

// Process-wide, like the kernel's own dentry cache: it holds nothing of the
// programs' state, only what the file system would answer again.
class DirectoryWatch {
 public:
  DirectoryWatch() { fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC); }
  ~DirectoryWatch() {
    if (fd_ >= 0) ::close(fd_);
  }

  // Whether `dir` may hold an entry whose capitals hash to `h`; nullopt when
  // the directory cannot be watched (then only a read of it can tell).
  std::optional<bool> MayContain(const std::string& key, uint64_t h) {
    if (fd_ < 0) return std::nullopt;
    struct stat st {};
    if (::stat(key.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
    std::lock_guard<std::mutex> lock(mutex_);
    Drain();
    auto it = byPath_.find(key);
    if (it != byPath_.end() &&
        (it->second->device != st.st_dev || it->second->inode != st.st_ino)) {
      Forget(it->second->wd);  // another directory now stands at this path
      it = byPath_.end();
    }
    if (it == byPath_.end()) {
      if (byPath_.size() >= kMaxWatched) ForgetAll();
      // Watch first, then read: a change during the read is then reported.
      const int wd = ::inotify_add_watch(fd_, key.c_str(),
                                         IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                             IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR);
      if (wd < 0) return std::nullopt;
      if (byWatch_.count(wd)) return std::nullopt;  // the same directory under another path
      auto watched = std::make_shared<WatchedDirectory>();
      watched->wd = wd;
      watched->device = st.st_dev;
      watched->inode = st.st_ino;
      // Registered before the read, so that a change during the read is
      // applied at the next drain. A name both read and reported is counted
      // twice: that can only make a name look present (and be looked up by a
      // read of the directory), never absent.
      byWatch_[wd] = watched;
      pathOfWatch_[wd] = key;
      it = byPath_.emplace(key, watched).first;
      const bool read = ForEachHostEntry(key, [&](const std::string& name) {
        watched->names.Add(HashOfUpper(name));
        return true;
      });
      if (!read) {
        Forget(wd);
        return std::nullopt;
      }
    }
    return it->second->names.Contains(h);
  }

 private:
  static constexpr size_t kMaxWatched = 64;
  static constexpr size_t kLargestEvent = sizeof(struct inotify_event) + NAME_MAX + 1;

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
        auto it = byWatch_.find(e->wd);
        if (it == byWatch_.end()) continue;
        if (e->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) {
          Forget(e->wd);
          continue;
        }
        if (e->len == 0) continue;
        const std::string_view name(e->name);
        if (e->mask & (IN_CREATE | IN_MOVED_TO)) it->second->names.Add(HashOfUpper(name));
        if (e->mask & (IN_DELETE | IN_MOVED_FROM)) it->second->names.Remove(HashOfUpper(name));
      }
      // A read with room left for the largest event took every event queued
      // when it was made; asking again would only be told there are none.
      if (static_cast<size_t>(got) + kLargestEvent <= sizeof buffer) return;
    }
  }
  void Forget(int wd) {
    ::inotify_rm_watch(fd_, wd);
    auto p = pathOfWatch_.find(wd);
    if (p != pathOfWatch_.end()) {
      byPath_.erase(p->second);
      pathOfWatch_.erase(p);
    }
    byWatch_.erase(wd);
  }
  void ForgetAll() {
    for (auto& [wd, unused] : byWatch_) ::inotify_rm_watch(fd_, wd);
    byWatch_.clear();
    byPath_.clear();
    pathOfWatch_.clear();
  }

  int fd_ = -1;
  std::mutex mutex_;
  std::unordered_map<std::string, std::shared_ptr<WatchedDirectory>> byPath_;
  std::unordered_map<int, std::shared_ptr<WatchedDirectory>> byWatch_;
  std::unordered_map<int, std::string> pathOfWatch_;
};

DirectoryWatch& Watch() {
  static DirectoryWatch watch;
  return watch;
}

bool EntryExists(const std::filesystem::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace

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

std::optional<bool> MayHoldEntry(const std::string& dir, std::string_view dosComponent) {
  return Watch().MayContain(dir, HashOfUpper(dosComponent));
}

std::optional<std::string> MatchHostEntry(const std::filesystem::path& dir,
                                          std::string_view dosComponent) {
  const std::string exact(dosComponent);
  if (EntryExists(dir / exact)) return exact;
  const std::string upper = DosUpper(dosComponent);
  if (upper != exact && EntryExists(dir / upper)) return upper;
  const std::optional<bool> may = Watch().MayContain(dir.string(), HashOfUpper(upper));
  if (may.has_value() && !*may) return std::nullopt;
  std::optional<std::string> found;
  ForEachHostEntry(dir, [&](const std::string& name) {
    if (DosUpper(name) != upper) return true;
    found = name;
    return false;
  });
  return found;
}

}  // namespace tq
