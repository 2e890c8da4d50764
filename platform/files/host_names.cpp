/*
 * Turns DOS names into host paths in two ways that share the drive map and the current directory.
 * Resolve walks the name component by component and asks the disk through MatchEntry, while Spelt
 * works on the text alone and gives up on whatever needs more than joining. MatchEntry tries the
 * kept listing and single looks before it reads a directory. OpenDirectory keeps descriptors by
 * path and hands one out again only after checking that the path still leads to the same
 * directory. LiesInside compares text, so the path it is given must have its links resolved
 * beforehand, as RealPathOf does for a descriptor.
 */
#include "platform/files/host_names.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "platform/dos_text.h"

namespace tq {

namespace fs = std::filesystem;

namespace {

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

// Whatever stands before the colon counts as a drive here; whether it is mapped is for the callers
// to ask of the drive map.
bool HasDrive(std::string_view name) {
  return name.size() >= 2 && name[1] == ':';
}

std::string ProcessDirectory() {
  char cwd[PATH_MAX];
  if (::getcwd(cwd, sizeof cwd) == nullptr) return "/";
  return cwd;
}

}  // namespace

// Dropping a handle from directories_ closes nothing while a caller still holds it, so Forget
// cannot pull a descriptor away in the middle of a write.
DirectoryHandle::~DirectoryHandle() {
  if (fd >= 0) ::close(fd);
}

std::shared_ptr<const DirectoryHandle> HostNames::OpenDirectory(const std::string& dir,
                                                                const std::string& bound) {
  auto it = directories_.find(dir);
  // The bound is part of the match: a directory checked against one drive folder must be checked
  // again before it serves another.
  if (it != directories_.end() && it->second->bound == bound) {
    // Still the directory it was: the listing's last look tells, or a stat.
    struct stat st {};
    if (cache_.KnownState(dir, st) || ::stat(dir.c_str(), &st) == 0) {
      // Device and inode together tell a directory from another one put in its place under the
      // same path.
      if (st.st_dev == it->second->device && st.st_ino == it->second->inode) return it->second;
    }
  }
  if (it != directories_.end()) directories_.erase(it);
  auto handle = std::make_shared<DirectoryHandle>();
  // O_PATH needs no read permission on the directory itself. On failure the errno of open is what
  // the caller sees.
  handle->fd = ::open(dir.empty() ? "." : dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (handle->fd < 0) return nullptr;
  struct stat st {};
  const std::optional<std::string> real = RealPathOf(handle->fd);
  // The check goes through the open descriptor, not the path, so it judges the very directory that
  // was opened even if the path is switched meanwhile.
  if (::fstat(handle->fd, &st) != 0 || !real || !LiesInside(*real, bound)) {
    // The handle goes first because its destructor calls close, which could overwrite the errno
    // set next.
    handle.reset();
    errno = ENOENT;  // a directory outside the drive holds nothing of it
    return nullptr;
  }
  handle->device = st.st_dev;
  handle->inode = st.st_ino;
  handle->bound = bound;
  directories_[dir] = handle;
  return handle;
}

HostNames::HostNames(DriveFolders drives, std::string currentDirectory)
    : drives_(std::move(drives)),
      current_(std::move(currentDirectory)),
      process_(static_cast<uint64_t>(::getpid())),
      user_(::geteuid()),
      group_(::getegid()) {
  // The mask is read by setting it; it is put back at once.
  const mode_t mask = ::umask(022);
  ::umask(mask);
  // With a mask of 022 this gives 0644, with 077 it gives 0600.
  newFileMode_ = 0666 & ~mask;
  if (current_.empty()) current_ = ProcessDirectory();
  std::error_code ec;
  const fs::path canonical = fs::canonical(current_, ec);
  // A directory that cannot be made canonical stays as it was given.
  if (!ec) current_ = canonical.string();
}

std::string HostNames::RootOf(const std::string& dir) const {
  return drives_.FolderHolding(dir).value_or("/");
}

std::optional<std::string> HostNames::WriteBoundOf(std::string_view dosName) const {
  if (HasDrive(dosName)) {
    const std::string* folder = drives_.Folder(dosName[0]);
    if (folder == nullptr) return std::nullopt;
    return *folder;
  }
  return RootOf(current_);
}

// A drive in the name is not looked up in the map: "d:X" gives 'D' even when that drive has no
// folder.
std::optional<char> HostNames::DriveLetterOf(std::string_view dosName) const {
  if (HasDrive(dosName)) return DosUpper(dosName[0]);
  return drives_.LetterHolding(current_);
}

Status HostNames::Unresolved(std::string_view dosName) const {
  if (HasDrive(dosName) && drives_.Folder(dosName[0]) == nullptr)
    return Status::Unmapped(dosName, DosUpper(dosName[0]));
  return Status::Failure(dosName, ENOENT);
}

// A bare prefix is not enough. With the bound "/srv/c", the path "/srv/c2" matches the first six
// characters, but the seventh is '2' and not '/', so it lies outside; "/srv/c/x" lies inside.
bool LiesInside(std::string_view path, std::string_view bound) {
  while (bound.size() > 1 && bound.back() == '/') bound.remove_suffix(1);
  if (bound == "/") return !path.empty() && path.front() == '/';
  if (path.size() < bound.size() || path.compare(0, bound.size(), bound) != 0) return false;
  return path.size() == bound.size() || path[bound.size()] == '/';
}

std::optional<std::string> RealPathOf(int fd) {
  char link[32];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char target[PATH_MAX];
  const ssize_t n = ::readlink(link, target, sizeof target);
  // readlink cuts a long target short without an error, so a full buffer counts as a failure.
  if (n <= 0 || static_cast<size_t>(n) >= sizeof target) return std::nullopt;
  return std::string(target, static_cast<size_t>(n));
}

// With C on "/srv/c", "C:\DATA\A.DBF" gives the directory "/srv/c/DATA" and the component "A.DBF".
// No disk access takes place, so the result says nothing about whether the entry exists.
std::optional<SpeltName> HostNames::Spelt(std::string_view dosName) const {
  if (dosName.empty() || dosName.find('\0') != std::string_view::npos) return std::nullopt;
  std::string_view rest = dosName;
  SpeltName out;
  if (HasDrive(rest)) {
    const std::string* folder = drives_.Folder(rest[0]);
    if (folder == nullptr) return std::nullopt;
    out.directory.reserve(folder->size() + rest.size());
    out.directory = *folder;
    rest.remove_prefix(2);
    if (!rest.empty() && IsSeparator(rest.front())) rest.remove_prefix(1);
  } else {
    if (IsSeparator(rest.front())) return std::nullopt;  // the root depends on the current drive
    out.directory.reserve(current_.size() + rest.size());
    out.directory = current_;
  }
  if (!out.directory.empty() && out.directory.back() == '/') out.directory.pop_back();
  if (out.directory.empty()) return std::nullopt;  // the host root: left to the resolution
  for (;;) {
    size_t j = 0;
    while (j < rest.size() && !IsSeparator(rest[j])) ++j;
    const std::string_view part = rest.substr(0, j);
    // This also turns away "C:" alone, a doubled separator and a trailing one, since each leaves
    // an empty part.
    if (part.empty() || part == "." || part == "..") return std::nullopt;
    if (j == rest.size()) {
      out.component = std::string(part);
      return out;
    }
    out.directory += '/';
    out.directory += part;
    rest.remove_prefix(j + 1);
  }
}

std::optional<std::string> HostNames::MatchEntry(const std::string& dir,
                                                 std::string_view dosComponent,
                                                 struct stat* found) {
  const std::string exact(dosComponent);
  const std::string upper = DosUpper(dosComponent);
  // The kept listing answers a name that is not there in any letters at once.
  const std::optional<bool> may = cache_.MayHold(dir, upper);
  // Only a definite no ends the search; a cache without an answer lets it go on.
  if (may && !*may) return std::nullopt;
  struct stat st {};
  auto exists = [&](const std::string& name) {
    std::string path = dir;
    path += '/';
    path += name;
    // lstat looks at the entry itself, so a link whose target is missing still counts as a match.
    if (::lstat(path.c_str(), &st) != 0) return false;
    if (found != nullptr) *found = st;
    return true;
  };
  if (exists(exact)) return exact;
  if (upper != exact && exists(upper)) return upper;
  // A name in other letters on the host: the kept listing knows its spelling.
  if (std::optional<std::string> kept = cache_.OtherSpelling(dir, upper)) {
    if (exists(*kept)) return kept;
  }
  // Last resort, a fresh reading. Where several entries differ only in case, the first one the
  // host lists wins.
  std::optional<std::string> match;
  ForEachHostEntry(dir, [&](const std::string& name) {
    if (DosUpper(name) != upper) return true;
    match = name;
    return false;
  });
  if (match && !exists(*match)) return std::nullopt;  // gone since the reading
  return match;
}

// With C on "/srv/c" holding DATA, "C:\data\new.txt" matches DATA, finds no "new.txt" and gives
// "/srv/c/DATA/NEW.TXT" with exists false. A missing name is thus a success here; callers must
// look at exists.
Result<ResolvedName> HostNames::Resolve(std::string_view dosName) {
  if (dosName.empty() || dosName.find('\0') != std::string_view::npos)
    return Status::Failure(dosName, EINVAL);

  std::string root;
  std::vector<std::string> stack;  // components below the root, host spelling
  std::string_view rest = dosName;
  if (HasDrive(rest)) {
    const std::string* folder = drives_.Folder(rest[0]);
    if (folder == nullptr) return Unresolved(dosName);
    root = *folder;
    rest.remove_prefix(2);
    // "C:NAME" would be relative to the drive's current directory; the drive
    // root stands in for it, since the host keeps no such directory.
  } else {
    root = RootOf(current_);
    if (rest.empty() || !IsSeparator(rest.front())) {
      // The current directory lies under the root; its components exist as
      // spelt, so they need no matching.
      const std::string below = current_.substr(std::min(root.size(), current_.size()));
      for (const fs::path& part : fs::path(below))
        if (part != "." && part != "/" && !part.empty()) stack.push_back(part.string());
    }
  }

  bool exists = true;
  struct stat entry {};     // of the last component matched
  bool entryKnown = false;  // whether that is the name's last component
  size_t i = 0;
  while (i <= rest.size()) {
    size_t j = i;
    while (j < rest.size() && !IsSeparator(rest[j])) ++j;
    std::string_view part = rest.substr(i, j - i);
    i = j + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!stack.empty()) stack.pop_back();
      // `entry` now describes the component just dropped, so the final lstat has to look again.
      entryKnown = false;
      continue;
    }
    if (exists) {
      std::string dir = root == "/" ? std::string() : root;
      for (const std::string& s : stack) {
        dir += '/';
        dir += s;
      }
      // An empty name must not reach ForEachHostEntry, which would take it for the process's
      // directory.
      if (dir.empty()) dir.assign(1, '/');
      std::optional<std::string> match = MatchEntry(dir, part, &entry);
      entryKnown = match.has_value();
      if (match) {
        stack.push_back(*match);
        continue;
      }
      // From here on the remaining components are only appended, since nothing can be matched
      // below a missing one.
      exists = false;
    }
    stack.push_back(keepNewSpellings_ ? std::string(part) : DosUpper(part));
  }

  ResolvedName out;
  out.host = root;
  for (const std::string& s : stack) out.host /= s;
  out.exists = exists;
  out.root = std::move(root);
  // Reached for a name that ends in ".." or has no component to match, such as "C:\".
  if (exists && !entryKnown && ::lstat(out.host.c_str(), &entry) != 0) out.exists = false;
  if (out.exists) out.entry = entry;
  return out;
}

}  // namespace tq
