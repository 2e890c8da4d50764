#include "platform/files/host_file_system.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "platform/dos_text.h"
#include "platform/files/host_open.h"
#include "platform/files/host_search.h"
#include "platform/files/replacement_file.h"

namespace tq {

namespace {

class HostFile : public File {
 public:
  HostFile(int fd, std::string_view dosName) : fd_(fd), name_(dosName) {}
  ~HostFile() override { ::close(fd_); }
  Result<size_t> ReadAt(uint64_t offset, void* buffer, size_t n) override {
    size_t done = 0;
    char* out = static_cast<char*>(buffer);
    while (done < n) {
      const ssize_t got = ::pread(fd_, out + done, n - done, static_cast<off_t>(offset + done));
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return Status::Failure(name_, errno);
      if (got == 0) break;
      done += static_cast<size_t>(got);
    }
    return done;
  }
  bool ReadsFromAnyThread() const override { return true; }
  Status WriteAt(uint64_t offset, const void* buffer, size_t n) override {
    size_t done = 0;
    const char* in = static_cast<const char*>(buffer);
    while (done < n) {
      const ssize_t put = ::pwrite(fd_, in + done, n - done, static_cast<off_t>(offset + done));
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) return Status::Failure(name_, put < 0 ? errno : ENOSPC);
      done += static_cast<size_t>(put);
    }
    return {};
  }
  Status Sync() override {
    if (::fsync(fd_) != 0) return Status::Failure(name_, errno);
    return {};
  }
  void StartFlush(uint64_t offset, uint64_t n) override {
#ifdef __linux__
    ::sync_file_range(fd_, static_cast<off_t>(offset), static_cast<off_t>(n),
                      SYNC_FILE_RANGE_WRITE);
#else
    (void)offset;
    (void)n;
#endif
  }
  std::unique_ptr<FileView> View() override;
  std::optional<uint64_t> Size() override {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return std::nullopt;
    return static_cast<uint64_t>(st.st_size);
  }
  Status Truncate(uint64_t size) override {
    if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) return Status::Failure(name_, errno);
    return {};
  }

 private:
  int fd_;
  std::string name_;  // the DOS name, for the failures
};

// A shared read-only mapping of the size the file had when it was made. Our
// programs shorten a table only under its write lock and only past its counted
// records, and replace it by a rename, which leaves a mapping on the old file;
// another program that cut the file short beneath it would stop this one.
class HostView : public FileView {
 public:
  HostView(void* base, size_t size) : base_(base), size_(size) {}
  ~HostView() override { ::munmap(base_, size_); }
  std::string_view bytes() const override { return {static_cast<const char*>(base_), size_}; }

 private:
  void* base_;
  size_t size_;
};

std::unique_ptr<FileView> HostFile::View() {
  const std::optional<uint64_t> size = Size();
  if (!size || *size == 0 || *size > SIZE_MAX) return nullptr;
  void* base = ::mmap(nullptr, static_cast<size_t>(*size), PROT_READ, MAP_SHARED, fd_, 0);
  if (base == MAP_FAILED) return nullptr;
  ::madvise(base, static_cast<size_t>(*size), MADV_WILLNEED);
  return std::make_unique<HostView>(base, static_cast<size_t>(*size));
}

// Closing the lock file's descriptor, the only one its lock belongs to,
// releases the lock.
class HostLock : public FileLock {
 public:
  explicit HostLock(int fd) : fd_(fd) {}
  ~HostLock() override { ::close(fd_); }

 private:
  int fd_;
};

bool SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

}  // namespace

HostFileSystem::HostFileSystem(DriveFolders drives, std::string currentDirectory, HostCalls& calls)
    : names_(std::move(drives), std::move(currentDirectory)), calls_(calls) {}

Status HostFileSystem::Failed(std::string_view dosName, int hostErrno) const {
  if (hostErrno == ENXIO) return names_.Unresolved(dosName);
  if (hostErrno == EXDEV) {
    const std::optional<char> letter = names_.DriveLetterOf(dosName);
    return Status::Refused(dosName, EXDEV,
                           letter ? std::string("is a link out of drive ") + *letter + ":"
                                  : std::string("is a link out of its drive"));
  }
  return Status::Failure(dosName, hostErrno != 0 ? hostErrno : ENOENT);
}

Result<std::unique_ptr<File>> HostFileSystem::Open(std::string_view dosName, OpenMode mode) {
  const int fd = OpenHostFile(names_, dosName, mode);
  if (fd < 0) return Failed(dosName, errno);
  return std::unique_ptr<File>(std::make_unique<HostFile>(fd, dosName));
}

Result<std::unique_ptr<File>> HostFileSystem::Create(std::string_view dosName) {
  const int fd = CreateHostFile(names_, dosName);
  if (fd < 0) return Failed(dosName, errno);
  return std::unique_ptr<File>(std::make_unique<HostFile>(fd, dosName));
}

Result<std::unique_ptr<PendingFile>> HostFileSystem::Replace(std::string_view dosName) {
  return BeginHostReplacement(names_, calls_, dosName);
}

Result<std::vector<DirEntry>> HostFileSystem::Find(std::string_view dosPattern,
                                                   uint8_t attributeMask, bool firstOnly) {
  return SearchHost(names_, dosPattern, attributeMask, firstOnly);
}

bool HostFileSystem::AnyEntry(std::string_view dosPattern, uint8_t attributeMask) {
  return AnyHostEntry(names_, dosPattern, attributeMask);
}

Status HostFileSystem::Rename(std::string_view from, std::string_view to) {
  std::string directory;
  if (Status renamed = RenameInto(from, to, directory); !renamed) return renamed;
  // Done only when the new name is durable.
  if (!SyncFolder(directory)) return Status::Failure(to, errno);
  return {};
}

Status HostFileSystem::RenameNoSync(std::string_view from, std::string_view to) {
  std::string directory;
  return RenameInto(from, to, directory);
}

Status HostFileSystem::SyncDirectory(std::string_view dosName) {
  Result<ResolvedName> name = names_.Resolve(dosName);
  if (!name) return name.status();
  if (!SyncFolder(name->host.parent_path().string())) return Status::Failure(dosName, errno);
  return {};
}

Status HostFileSystem::RenameInto(std::string_view from, std::string_view to,
                                  std::string& directory) {
  Result<ResolvedName> source = names_.Resolve(from);
  if (!source) return source.status();
  if (!source->exists) return Status::Failure(from, ENOENT);
  Result<ResolvedName> target = names_.Resolve(to);
  if (!target) return target.status();
  directory = target->host.parent_path().string();
  struct stat before {};
  const bool statted = ::stat(directory.c_str(), &before) == 0;
  if (calls_.RenameAt(AT_FDCWD, source->host.c_str(), AT_FDCWD, target->host.c_str()) != 0)
    return Status::Failure(to, errno);
  struct stat after {};
  if (statted && ::stat(directory.c_str(), &after) == 0)
    names_.cache().NoteOwnEntry(before, after, target->host.filename().string());
  return {};
}

Status HostFileSystem::MakeDirectory(std::string_view dosName) {
  Result<ResolvedName> name = names_.Resolve(dosName);
  if (!name) return name.status();
  struct stat st {};
  if (name->exists)
    return ::stat(name->host.c_str(), &st) == 0 && S_ISDIR(st.st_mode)
               ? Status()
               : Status::Failure(dosName, EEXIST);
  if (::mkdir(name->host.c_str(), 0777) != 0 && errno != EEXIST)
    return Status::Failure(dosName, errno);
  names_.Forget();  // its parent's listing is out of date now
  return {};
}

Status HostFileSystem::Remove(std::string_view dosName) {
  Result<ResolvedName> name = names_.Resolve(dosName);
  if (!name) return name.status();
  if (!name->exists) return Status::Failure(dosName, ENOENT);
  if (calls_.UnlinkAt(AT_FDCWD, name->host.c_str()) != 0) return Status::Failure(dosName, errno);
  return {};
}

// The lock is a POSIX record lock over the whole of a lock file beside the
// table (".COURTS.DBF.lck"), owned by its open file description: it works on
// a local disk and on a network file system that passes POSIX locks to its
// server (NFS with its lock manager, SMB with POSIX extensions), and two
// descriptors in one process exclude each other as two programs do.
Result<std::unique_ptr<FileLock>> HostFileSystem::Lock(std::string_view dosName, LockKind kind) {
  Result<ResolvedName> name = names_.Resolve(dosName);
  if (!name) return name.status();
  const std::string path =
      (name->host.parent_path() / std::string(".").append(DosUpper(name->host.filename().string())))
          .string() +
      ".lck";
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
  // A reader where it may not create files shares a lock file that exists.
  if (fd < 0 && kind == LockKind::kShared && (errno == EACCES || errno == EROFS))
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return Status::Failure(dosName, errno);
  struct flock range {};
  range.l_type = kind == LockKind::kShared ? F_RDLCK : F_WRLCK;
  range.l_whence = SEEK_SET;
  if (::fcntl(fd, F_OFD_SETLK, &range) != 0) {
    const int error = errno == EAGAIN || errno == EACCES ? EBUSY : errno;
    ::close(fd);
    return Status::Failure(dosName, error);
  }
  return std::unique_ptr<FileLock>(std::make_unique<HostLock>(fd));
}

Date HostFileSystem::Today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return Date{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

std::optional<std::string> HostFileSystem::HostPathOf(std::string_view dosName) {
  Result<ResolvedName> name = names_.Resolve(dosName);
  if (!name) return std::nullopt;
  return name->host.string();
}

}  // namespace tq
