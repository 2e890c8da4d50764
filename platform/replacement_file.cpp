/*
 * Writes a file under a temporary name in the target's folder and renames it over the target at
 * Commit. Begin resolves the DOS name, refuses targets that may not be replaced and opens the
 * temporary, which Write and Seek then fill. Commit and Abandon both end in Reset, which removes a
 * temporary that was not renamed. The first failure stays in status_; from then on Write and Seek
 * do nothing and Commit does not rename, but returns that failure.
 */
#include "platform/replacement_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <optional>

#include "platform/directory_listing.h"
#include "platform/dos_name.h"

namespace tq {

namespace {

// An O_PATH descriptor cannot read the folder; it only anchors the calls made relative to it. An
// empty path means the current directory.
int OpenDirectory(const std::string& path) {
  return ::open(path.empty() ? "." : path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

std::string Hex(uint64_t value) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  do {
    out.insert(out.begin(), kDigits[value & 15]);
    value >>= 4;
  } while (value != 0);
  return out;
}

}  // namespace

ReplacementFile::ReplacementFile(ReplacementFile&& other) noexcept
    : calls_(other.calls_),
      dirFd_(other.dirFd_),
      fd_(other.fd_),
      dosName_(std::move(other.dosName_)),
      name_(std::move(other.name_)),
      temporary_(std::move(other.temporary_)),
      dirBefore_(other.dirBefore_),
      status_(std::move(other.status_)) {
  // Without its descriptors the moved-from object can neither close them nor unlink the temporary,
  // which now belong to this one.
  other.dirFd_ = -1;
  other.fd_ = -1;
}

ReplacementFile& ReplacementFile::operator=(ReplacementFile&& other) noexcept {
  if (this != &other) {
    // The replacement held so far is dropped, with its temporary, before the other's is taken
    // over.
    Abandon();
    calls_ = other.calls_;
    dirFd_ = other.dirFd_;
    fd_ = other.fd_;
    dosName_ = std::move(other.dosName_);
    name_ = std::move(other.name_);
    temporary_ = std::move(other.temporary_);
    dirBefore_ = other.dirBefore_;
    status_ = std::move(other.status_);
    other.dirFd_ = -1;
    other.fd_ = -1;
  }
  return *this;
}

ReplacementFile ReplacementFile::Begin(std::string_view dosName, HostCalls& calls) {
  namespace fs = std::filesystem;
  ReplacementFile file;
  file.calls_ = &calls;
  file.dosName_ = dosName;
  const std::optional<ResolvedName> resolved = ResolveDosName(dosName);
  if (!resolved) {
    file.status_ = Status::Failure(dosName, ENOENT);
    return file;
  }
  const std::string bound = resolved->root.string();
  std::string directory = resolved->host.parent_path().string();
  file.name_ = resolved->host.filename().string();
  // The folder is opened once and then checked by its real path. Creating, renaming and removing
  // go through this descriptor, so a path changed meanwhile cannot lead them elsewhere.
  file.dirFd_ = OpenDirectory(directory);
  if (file.dirFd_ < 0) {
    file.Fail(errno);
    return file;
  }
  const std::optional<std::string> realDirectory = RealPathOf(file.dirFd_);
  if (!realDirectory || !LiesInside(*realDirectory, bound)) {
    file.Fail(ENOENT);  // a directory outside the drive holds nothing of it
    return file;
  }

  struct stat st {};
  bool exists = ::fstatat(file.dirFd_, file.name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
  if (exists && S_ISLNK(st.st_mode)) {
    // A link inside the drive is kept: its target is what gets replaced.
    exists = false;
    const int target = ::openat(file.dirFd_, file.name_.c_str(), O_PATH | O_CLOEXEC);
    const std::optional<std::string> real = target >= 0 ? RealPathOf(target) : std::nullopt;
    if (target >= 0) ::close(target);
    if (real && LiesInside(*real, bound) && ::stat(real->c_str(), &st) == 0) {
      const fs::path realPath(*real);
      // The temporary must lie in the target's own folder, since a rename cannot cross file
      // systems, so descriptor and name both move to the target.
      const int realDirectory = OpenDirectory(realPath.parent_path().string());
      if (realDirectory >= 0) {
        ::close(file.dirFd_);
        file.dirFd_ = realDirectory;
        file.name_ = realPath.filename().string();
        exists = true;
      }
    }
  }
  if (exists && !S_ISREG(st.st_mode)) {
    file.Fail(S_ISDIR(st.st_mode) ? EISDIR : EACCES);
    return file;
  }
  // A rename asks for write permission on the folder, not on the file, so the mode is checked
  // here: 0444 lacks the owner's write bit and is refused, 0644 passes.
  if (exists && (st.st_mode & S_IWUSR) == 0) {
    file.Fail(EACCES);  // the DOS read-only attribute
    return file;
  }

  // Before the temporary changes the directory: what its listing was checked against.
  if (::fstat(file.dirFd_, &file.dirBefore_) != 0) file.dirBefore_ = {};
  // A name no other file takes: this process's id and a moment, tried again
  // with the next moment should another writer have it.
  const uint64_t moment =
      static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  const uint64_t process = static_cast<uint64_t>(::getpid());
  for (uint64_t attempt = 0; attempt < 8; ++attempt) {
    // With A.PF, process 4660 and moment 255 the first try is ".A.PF.1234-ff" and the second
    // ".A.PF.1234-100".
    file.temporary_ = "." + file.name_ + "." + Hex(process) + "-" + Hex(moment + attempt);
    file.fd_ = calls.OpenAt(file.dirFd_, file.temporary_.c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (file.fd_ >= 0 || errno != EEXIST) break;
  }
  if (file.fd_ < 0) {
    // Nothing was created, so Reset must not unlink a file that another writer may have under this
    // name.
    file.temporary_.clear();
    file.Fail(errno);
    return file;
  }
  // The new file keeps the old one's permissions.
  if (exists) ::fchmod(file.fd_, st.st_mode & 07777);
  return file;
}

size_t ReplacementFile::Write(const void* bytes, size_t count) {
  if (fd_ < 0 || !status_.ok()) return 0;
  size_t done = 0;
  const char* in = static_cast<const char*>(bytes);
  while (done < count) {
    const ssize_t put = calls_->Write(fd_, in + done, count - done);
    if (put < 0 && errno == EINTR) continue;
    // A write that takes nothing counts as a full disk, or the loop might never end.
    if (put <= 0) {
      Fail(put < 0 ? errno : ENOSPC);
      break;
    }
    done += static_cast<size_t>(put);
  }
  return done;
}

bool ReplacementFile::Seek(uint64_t offset) {
  if (fd_ < 0 || !status_.ok()) return false;
  if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) {
    Fail(errno);
    return false;
  }
  return true;
}

Status ReplacementFile::Commit() {
  // No temporary is open: Begin failed, or the object was already committed or abandoned. The
  // earlier failure is returned, or EBADF when there was none.
  if (fd_ < 0) {
    Status result = status_.ok() ? Status::Failure(dosName_, EBADF) : status_;
    Reset();
    return result;
  }
  // A network file system may report a failed write only at the close.
  if (calls_->Close(fd_) != 0 && status_.ok()) Fail(errno);
  // Forgotten even after a failed close, as the number may already stand for another file and
  // Reset would close that one.
  fd_ = -1;
  if (status_.ok() && calls_->RenameAt(dirFd_, temporary_.c_str(), dirFd_, name_.c_str()) != 0) {
    Fail(errno);
  }
  if (status_.ok()) {
    temporary_.clear();
    // The directory's listing takes the name in, so that the change of its
    // time by this write costs no reading.
    struct stat after {};
    if (::fstat(dirFd_, &after) == 0) NoteOwnEntry(dirBefore_, after, name_);
  }
  Status result = status_;
  Reset();
  return result;
}

void ReplacementFile::Abandon() {
  if (fd_ >= 0) calls_->Close(fd_);
  fd_ = -1;
  Reset();
}

void ReplacementFile::Fail(int hostErrno) {
  // A later failure does not overwrite the first, which is the one the caller needs to see.
  if (status_.ok()) status_ = Status::Failure(dosName_, hostErrno);
}

void ReplacementFile::Reset() {
  if (fd_ >= 0) calls_->Close(fd_);
  fd_ = -1;
  // The unlink goes before the folder's descriptor is closed, because the temporary's name is
  // relative to it.
  if (!temporary_.empty() && dirFd_ >= 0) calls_->UnlinkAt(dirFd_, temporary_.c_str());
  temporary_.clear();
  if (dirFd_ >= 0) ::close(dirFd_);
  dirFd_ = -1;
}

}  // namespace tq
