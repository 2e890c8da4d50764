/*
 * Puts new contents in place of a host file, and creates host folders so that their names survive
 * a power cut. The replacement works relative to one open folder descriptor: clear stale
 * temporaries, create a new one, write, sync, close, rename, sync the folder. Each step runs only
 * if the ones before it succeeded, since a rename before the sync could expose a name whose bytes
 * aren't on disk yet. Errors come back as text, and an empty string means success.
 */
#include "platform/files/host_replacement.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/files/temporary_names.h"

namespace tq {

namespace {

// Closes a descriptor when it goes.
struct Descriptor {
  explicit Descriptor(int f) : fd(f) {}
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int fd;
};

std::string Reason(int error) {
  return std::strerror(error);
}

// The temporaries of this file that killed runs of this machine left in the
// folder: nobody will ever rename them.
void RemoveLeftBehind(int dirFd, const std::string& name, HostCalls& calls) {
  // Opening "." afresh gives the listing its own descriptor and read position; closedir closes
  // that one and leaves dirFd to the caller.
  const int listed = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* entries = listed >= 0 ? ::fdopendir(listed) : nullptr;
  if (entries == nullptr) {
    // fdopendir takes over the descriptor only when it succeeds, so after a failure it must be
    // closed here.
    if (listed >= 0) ::close(listed);
    return;
  }
  const std::string mine = "." + name + ".tq-";
  // Names are collected first and unlinked after the listing ends, because removing entries during
  // readdir may disturb what it returns.
  std::vector<std::string> doomed;
  while (const struct dirent* e = ::readdir(entries)) {
    const std::string_view entry = e->d_name;
    if (entry.starts_with(mine) && IsLeftBehind(entry)) doomed.emplace_back(entry);
  }
  ::closedir(entries);
  for (const std::string& left : doomed) calls.UnlinkAt(dirFd, left.c_str());
}

}  // namespace

std::string ReplaceHostFile(const std::string& path, std::string_view bytes, HostCalls& calls) {
  const std::filesystem::path target(path);
  const std::string folder = target.has_parent_path() ? target.parent_path().string() : ".";
  const std::string name = target.filename().string();
  Descriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.fd < 0) return Reason(errno);
  // The new file keeps the old one's permissions.
  struct stat old {};
  // The mask drops the file type from st_mode and keeps the permission bits, so a regular file's
  // 0100644 becomes 0644.
  const mode_t mode = ::fstatat(dir.fd, name.c_str(), &old, 0) == 0 ? old.st_mode & 07777 : 0666;
  RemoveLeftBehind(dir.fd, name, calls);
  const uint64_t moment =
      static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  std::string temporary;
  int fd = -1;
  // Only EEXIST leads to another try, with the moment one higher; any other error ends the loop
  // with errno intact for the return below.
  for (uint64_t attempt = 0; attempt < 8 && fd < 0; ++attempt) {
    temporary = TemporaryNameFor(name, static_cast<uint64_t>(::getpid()), moment + attempt);
    fd = calls.OpenAt(dir.fd, temporary.c_str(),
                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) return Reason(errno);
  if (::fchmod(fd, mode) != 0) {
    // Kept as made: the umask's permissions are as good a start.
  }
  int error = 0;
  for (size_t done = 0; done < bytes.size() && error == 0;) {
    const ssize_t put = calls.Write(fd, bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR) continue;
    // A write that returns 0 sets no errno and would repeat forever, so it counts as a full disk.
    if (put <= 0) error = put < 0 ? errno : ENOSPC;
    if (put > 0) done += static_cast<size_t>(put);
  }
  if (error == 0 && calls.Fsync(fd) != 0) error = errno;
  // Close runs even after a failed write, but its error counts only when there is no earlier one
  // to report.
  if (calls.Close(fd) != 0 && error == 0) error = errno;
  if (error != 0) {
    calls.UnlinkAt(dir.fd, temporary.c_str());
    return Reason(error);
  }
  if (calls.RenameAt(dir.fd, temporary.c_str(), dir.fd, name.c_str()) != 0) {
    error = errno;
    // The temporary stays: never removed after a failed rename.
    if (error == EACCES || error == EBUSY || error == ETXTBSY)
      return "in use by another program or machine; it was left as it was";
    return Reason(error);
  }
  // The new bytes already stand under the name here; a failure means the rename may not be
  // durable.
  if (calls.Fsync(dir.fd) != 0) return Reason(errno);
  return {};
}

std::string MakeHostFolders(const std::string& path, HostCalls& calls) {
  std::error_code ec;
  std::filesystem::path folder = std::filesystem::absolute(path, ec).lexically_normal();
  if (ec) return ec.message();
  // A trailing slash leaves an empty last component: "/srv/a/" becomes "/srv/a", so the walk below
  // doesn't list the same folder twice.
  if (folder.filename().empty()) folder = folder.parent_path();
  // The missing ones, the deepest first.
  std::vector<std::filesystem::path> missing;
  // This must run before the folders are created, while the missing ones can still be told apart.
  // With only /srv present, /srv/a/b yields /srv/a/b and /srv/a, so /srv/a and then /srv get
  // synced. The root is its own parent, which ends the walk at the latest.
  for (std::filesystem::path p = folder; !std::filesystem::exists(p, ec); p = p.parent_path()) {
    missing.push_back(p);
    if (p == p.parent_path()) break;
  }
  std::filesystem::create_directories(folder, ec);
  if (ec) return ec.message();
  if (!std::filesystem::is_directory(folder, ec)) return std::strerror(ENOTDIR);
  for (const std::filesystem::path& made : missing) {
    Descriptor parent(::open(made.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (parent.fd < 0 || calls.Fsync(parent.fd) != 0) return Reason(errno);
  }
  return {};
}

}  // namespace tq
