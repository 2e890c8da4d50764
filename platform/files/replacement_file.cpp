#include "platform/files/replacement_file.h"

#include "platform/files/temporary_names.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <optional>

namespace tq {

namespace {

class ReplacementFile : public PendingFile {
 public:
  ReplacementFile(HostNames& names, HostCalls& calls, std::string_view dosName)
      : names_(names), calls_(&calls), dosName_(dosName) {}
  ~ReplacementFile() override { Reset(); }
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  // The temporary made; its failure in status() when the file cannot be
  // replaced.
  void Begin();
  Status Write(const void* bytes, size_t count) override;
  Status Seek(uint64_t offset) override;
  Status EndWriting() override;
  Status SyncData() override;
  Status Rename() override;
  Status SyncFolder() override;
  std::string Folder() const override { return directory_; }
  const std::string& Name() const override { return dosName_; }
  const Status& status() const { return status_; }

 private:
  void Fail(int hostErrno);
  // Closes the temporary's descriptor; a network file system may report a
  // failed write only here.
  void CloseTemporary();
  // The directory's listing takes in `entry`, which this process just put
  // there, when the directory stood as the listing last saw it before.
  void NoteOwn(const struct stat& before, const std::string& entry);
  struct stat StateBefore() const;
  void Reset();

  HostNames& names_;
  HostCalls* calls_ = nullptr;
  std::shared_ptr<const DirectoryHandle> handle_;  // kept open by the names too
  int dirFd_ = -1;                                 // handle_'s
  int fd_ = -1;
  std::string dosName_;
  std::string directory_;       // host path of the directory it lands in
  std::string name_;            // the replaced file's name in its directory
  std::string temporary_;       // the temporary's name there, until renamed
  bool synced_ = false;         // the temporary's bytes are durable
  bool keepTemporary_ = false;  // a rename of it failed: it stays
  Status status_;
};

void ReplacementFile::Begin() {
  namespace fs = std::filesystem;
  ReplacementFile& file = *this;
  Result<ResolvedName> resolved = names_.Resolve(dosName_);
  if (!resolved) {
    file.status_ = resolved.status();
    return;
  }
  const std::string bound = resolved->root.string();
  std::string directory = resolved->host.parent_path().string();
  file.name_ = resolved->host.filename().string();
  file.handle_ = names_.OpenDirectory(directory, bound);
  if (!file.handle_) {
    file.Fail(errno);
    return;
  }
  file.dirFd_ = file.handle_->fd;

  // What the resolution found under the name (nothing of it in any letters
  // needs no second look).
  struct stat st = resolved->entry;
  bool exists = resolved->exists;
  if (exists && S_ISLNK(st.st_mode)) {
    // A link inside the drive is kept: its target is what gets replaced.
    exists = false;
    const int target = ::openat(file.dirFd_, file.name_.c_str(), O_PATH | O_CLOEXEC);
    const std::optional<std::string> real = target >= 0 ? RealPathOf(target) : std::nullopt;
    if (target >= 0) ::close(target);
    if (real && LiesInside(*real, bound) && ::stat(real->c_str(), &st) == 0) {
      const fs::path realPath(*real);
      std::shared_ptr<const DirectoryHandle> realDirectory =
          names_.OpenDirectory(realPath.parent_path().string(), bound);
      if (realDirectory) {
        directory = realPath.parent_path().string();
        file.handle_ = std::move(realDirectory);
        file.dirFd_ = file.handle_->fd;
        file.name_ = realPath.filename().string();
        exists = true;
      }
    }
  }
  if (exists && !S_ISREG(st.st_mode)) {
    file.Fail(S_ISDIR(st.st_mode) ? EISDIR : EACCES);
    return;
  }
  if (exists && (st.st_mode & S_IWUSR) == 0) {
    file.Fail(EACCES);  // the DOS read-only attribute
    return;
  }

  file.directory_ = directory;
  // What the directory's listing was last checked against, before the
  // temporary changes it.
  const struct stat before = file.StateBefore();

  // Temporaries that killed runs of this machine left here, found when the
  // directory was last read, go now: nobody will ever commit them.
  for (const std::string& left : names_.cache().TakeLeftBehind(directory))
    static_cast<void>(calls_->UnlinkAt(file.dirFd_, left.c_str()));  // gone already is as good
  // A name no other file takes: this machine, this process and a moment, tried again
  // with the next moment should another writer have it.
  const uint64_t moment =
      static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  for (uint64_t attempt = 0; attempt < 8; ++attempt) {
    file.temporary_ = TemporaryNameFor(file.name_, names_.process(), moment + attempt);
    file.fd_ = calls_->OpenAt(file.dirFd_, file.temporary_.c_str(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (file.fd_ >= 0 || errno != EEXIST) break;
  }
  if (file.fd_ < 0) {
    file.temporary_.clear();
    file.Fail(errno);
    return;
  }
  file.NoteOwn(before, file.temporary_);
  // The new file keeps the old one's permissions and, where this process may
  // give it, its owner.
  if (exists) {
    if ((st.st_mode & 07777) != names_.newFileMode()) ::fchmod(file.fd_, st.st_mode & 07777);
    if (st.st_uid != names_.user() || st.st_gid != names_.group())
      static_cast<void>(::fchown(file.fd_, st.st_uid, st.st_gid));  // kept where allowed
  }
}

Status ReplacementFile::Write(const void* bytes, size_t count) {
  if (fd_ < 0 || !status_.ok()) return status_.ok() ? Status::Failure(dosName_, EBADF) : status_;
  size_t done = 0;
  const char* in = static_cast<const char*>(bytes);
  while (done < count) {
    const ssize_t put = calls_->Write(fd_, in + done, count - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      Fail(put < 0 ? errno : ENOSPC);
      break;
    }
    done += static_cast<size_t>(put);
  }
  return status_;
}

Status ReplacementFile::Seek(uint64_t offset) {
  if (fd_ < 0 || !status_.ok()) return status_.ok() ? Status::Failure(dosName_, EBADF) : status_;
  if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) Fail(errno);
  return status_;
}

Status ReplacementFile::EndWriting() {
  if (fd_ >= 0) {
#ifdef __linux__
    // Started now, the writeback of many temporaries overlaps; their syncs
    // then mostly wait for what is under way.
    ::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
    CloseTemporary();
  }
  return status_;
}

Status ReplacementFile::SyncData() {
  if (!status_.ok() || synced_) return status_;
  if (temporary_.empty()) return Status::Failure(dosName_, EBADF);
  if (fd_ < 0) {
    // Ended earlier: a read-only descriptor syncs the file as well.
    fd_ = calls_->OpenAt(dirFd_, temporary_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC, 0);
    if (fd_ < 0) {
      Fail(errno);
      return status_;
    }
  }
  if (calls_->Fsync(fd_) != 0) Fail(errno);
  CloseTemporary();
  synced_ = status_.ok();
  return status_;
}

Status ReplacementFile::Rename() {
  if (!synced_) {
    if (Status synced = SyncData(); !synced) return synced;
  }
  if (temporary_.empty()) return status_.ok() ? Status::Failure(dosName_, EBADF) : status_;
  const struct stat before = StateBefore();
  if (calls_->RenameAt(dirFd_, temporary_.c_str(), dirFd_, name_.c_str()) != 0) {
    const int error = errno;
    // Never removed after this: the new bytes stay beside the file, and a
    // later run of this machine clears them once this process is gone.
    keepTemporary_ = true;
    if (status_.ok()) status_ = InUseOrFailure(dosName_, error);
    return status_;
  }
  temporary_.clear();
  NoteOwn(before, name_);
  return status_;
}

Status ReplacementFile::SyncFolder() {
  if (!status_.ok()) return status_;
  if (!temporary_.empty() || dirFd_ < 0) return Status::Failure(dosName_, EBADF);
  // The kept handle is a path only, which cannot be synced.
  const int folder = ::openat(dirFd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) {
    Fail(errno);
    return status_;
  }
  if (calls_->Fsync(folder) != 0) Fail(errno);
  ::close(folder);
  return status_;
}

void ReplacementFile::CloseTemporary() {
  if (fd_ < 0) return;
  if (calls_->Close(fd_) != 0) Fail(errno);
  fd_ = -1;
}

struct stat ReplacementFile::StateBefore() const {
  struct stat before {};
  if (!names_.cache().KnownState(directory_, before) && ::fstat(dirFd_, &before) != 0) before = {};
  return before;
}

void ReplacementFile::NoteOwn(const struct stat& before, const std::string& entry) {
  struct stat after {};
  if (::fstat(dirFd_, &after) == 0) names_.cache().NoteOwnEntry(before, after, entry);
}

void ReplacementFile::Fail(int hostErrno) {
  if (status_.ok()) status_ = Status::Failure(dosName_, hostErrno);
}

void ReplacementFile::Reset() {
  if (fd_ >= 0) calls_->Close(fd_);
  fd_ = -1;
  if (!temporary_.empty() && !keepTemporary_ && dirFd_ >= 0)
    calls_->UnlinkAt(dirFd_, temporary_.c_str());
  temporary_.clear();
  handle_.reset();
  dirFd_ = -1;
}

}  // namespace

Result<std::unique_ptr<PendingFile>> BeginHostReplacement(HostNames& names, HostCalls& calls,
                                                          std::string_view dosName) {
  auto file = std::make_unique<ReplacementFile>(names, calls, dosName);
  file->Begin();
  if (!file->status().ok()) return file->status();
  return std::unique_ptr<PendingFile>(std::move(file));
}

}  // namespace tq
