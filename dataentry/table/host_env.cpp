// Files of one host folder under their DOS names.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "dataentry/table/file_env.h"
#include "platform/dos_name.h"
#include "platform/host_directory.h"

namespace tq::table {

namespace fs = std::filesystem;

namespace {

// Owns the descriptor and closes it. Reads and writes carry their own offsets, so they neither use
// nor move a shared file position.
class HostFile : public File {
 public:
  explicit HostFile(int fd) : fd_(fd) {}
  ~HostFile() override { ::close(fd_); }
  // Returns fewer than n bytes at the end of the file or on an error; the count alone does not
  // tell the two apart.
  size_t ReadAt(uint64_t offset, void* buffer, size_t n) override {
    size_t done = 0;
    char* out = static_cast<char*>(buffer);
    while (done < n) {
      const ssize_t got = ::pread(fd_, out + done, n - done, static_cast<off_t>(offset + done));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      done += static_cast<size_t>(got);
    }
    return done;
  }
  // Continues after a short write: if 4096 of 10000 bytes went out, the next call writes 5904 at
  // offset + 4096. On false, part of the data may already be in the file.
  bool WriteAt(uint64_t offset, const void* buffer, size_t n) override {
    size_t done = 0;
    const char* in = static_cast<const char*>(buffer);
    while (done < n) {
      const ssize_t put = ::pwrite(fd_, in + done, n - done, static_cast<off_t>(offset + done));
      if (put < 0 && errno == EINTR) continue;
      // Zero counts as failure too, since a write that makes no progress would keep the loop going
      // forever.
      if (put <= 0) return false;
      done += static_cast<size_t>(put);
    }
    return true;
  }
  bool Sync() override { return ::fsync(fd_) == 0; }
  // Only starts write-back on Linux, ignoring the result, and does nothing elsewhere. Durability
  // still has to come from Sync.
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
  bool Truncate(uint64_t size) override {
    return ::ftruncate(fd_, static_cast<off_t>(size)) == 0;
  }

 private:
  int fd_;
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

// An empty file gives nullptr because mmap refuses a length of zero, so callers need another way
// to read. The mapping stays valid after the descriptor is closed, so the view may outlive this
// HostFile.
std::unique_ptr<FileView> HostFile::View() {
  const std::optional<uint64_t> size = Size();
  if (!size || *size == 0 || *size > SIZE_MAX) return nullptr;
  void* base = ::mmap(nullptr, static_cast<size_t>(*size), PROT_READ, MAP_SHARED, fd_, 0);
  if (base == MAP_FAILED) return nullptr;
  ::madvise(base, static_cast<size_t>(*size), MADV_WILLNEED);
  return std::make_unique<HostView>(base, static_cast<size_t>(*size));
}

class HostLock : public FileLock {
 public:
  explicit HostLock(int fd) : fd_(fd) {}
  ~HostLock() override {
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
  }

 private:
  int fd_;
};

// Keeps names inside the folder. A NUL is refused as well, because c_str() would end the path
// there and reach a different file.
bool IsBareName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name)
    if (c == '/' || c == '\\' || c == ':' || c == '\0') return false;
  return true;
}

// Syncing a file does not cover its directory entry; a rename is durable only once the directory
// itself is synced.
bool SyncFolder(const fs::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

}  // namespace

HostEnv::HostEnv(fs::path folder) : folder_(std::move(folder)) {}

// Uses the spelling MatchHostEntry found on the host, or the upper-case name when there is no
// match, so a new "courts.dbf" becomes "COURTS.DBF". For a name that is not bare, *exists is left
// untouched, which is why callers start it at false.
std::optional<fs::path> HostEnv::HostPath(std::string_view name, bool* exists) {
  if (!IsBareName(name)) return std::nullopt;
  std::optional<std::string> match = MatchHostEntry(folder_, name);
  if (exists != nullptr) *exists = match.has_value();
  return folder_ / (match ? *match : DosUpper(name));
}

std::unique_ptr<File> HostEnv::Open(std::string_view name, bool writable) {
  bool exists = false;
  std::optional<fs::path> path = HostPath(name, &exists);
  if (!path || !exists) return nullptr;
  struct stat st {};
  // Opening a directory for reading would succeed, so the file type is checked beforehand.
  if (::stat(path->c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
  // The DOS read-only attribute: root may write anything, DOS would not.
  if (writable && (st.st_mode & S_IWUSR) == 0) return nullptr;
  const int fd = ::open(path->c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
  if (fd < 0) return nullptr;
  return std::make_unique<HostFile>(fd);
}

std::unique_ptr<File> HostEnv::Create(std::string_view name) {
  std::optional<fs::path> path = HostPath(name, nullptr);
  if (!path) return nullptr;
  struct stat st {};
  // Checked before the open, because O_TRUNC would already have emptied a read-only file when run
  // as root. A failed stat, as for a new file, goes on to the open.
  if (::stat(path->c_str(), &st) == 0 && (!S_ISREG(st.st_mode) || (st.st_mode & S_IWUSR) == 0))
    return nullptr;
  const int fd = ::open(path->c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  return std::make_unique<HostFile>(fd);
}

bool HostEnv::Exists(std::string_view name) {
  bool exists = false;
  return HostPath(name, &exists) && exists;
}

// The target goes through HostPath so that an existing entry is replaced under its own spelling
// rather than joined by a second one in upper case. False can also mean that the rename was done
// but the folder sync failed.
bool HostEnv::Rename(std::string_view from, std::string_view to) {
  bool fromExists = false;
  std::optional<fs::path> source = HostPath(from, &fromExists);
  std::optional<fs::path> target = HostPath(to, nullptr);
  if (!source || !target || !fromExists) return false;
  if (::rename(source->c_str(), target->c_str()) != 0) return false;
  return SyncFolder(folder_);
}

bool HostEnv::Remove(std::string_view name) {
  bool exists = false;
  std::optional<fs::path> path = HostPath(name, &exists);
  return path && exists && ::unlink(path->c_str()) == 0;
}

std::unique_ptr<FileLock> HostEnv::LockForWriting(std::string_view name) {
  if (!IsBareName(name)) return nullptr;
  // The lock is on a side file, ".COURTS.DBF.lck" for "COURTS.DBF", so it stays in force when a
  // rename puts a new file in the table's place. Releasing it leaves the side file in the folder.
  const fs::path path = folder_ / std::string(".").append(DosUpper(name)).append(".lck");
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  // Does not wait: a lock held elsewhere gives nullptr at once. flock belongs to the open file, so
  // a second call within the same process is refused too.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return nullptr;
  }
  return std::make_unique<HostLock>(fd);
}

Date HostEnv::Today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // tm_year counts from 1900 and tm_mon from 0: 124 and 0 become 2024 and 1.
  return Date{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

}  // namespace tq::table
