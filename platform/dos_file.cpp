#include "platform/dos_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/directory_listing.h"
#include "platform/dos_name.h"

namespace tq {

DosFile& DosFile::operator=(DosFile&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = other.fd_;
    name_ = std::move(other.name_);
    status_ = std::move(other.status_);
    other.fd_ = -1;
  }
  return *this;
}

DosFile DosFile::Opened(int fd, std::string_view dosName) {
  const int error = errno;  // before the name's copy can touch it
  DosFile file;
  file.fd_ = fd;
  file.name_ = dosName;
  if (fd < 0) file.Fail(error != 0 ? error : ENOENT);
  return file;
}

void DosFile::Fail(int hostErrno) {
  if (status_.ok()) status_ = Status::Failure(name_, hostErrno);
}

namespace {

// -1 with errno set to `error`, for the opens below.
int Refuse(int error) {
  errno = error;
  return -1;
}

// Why a stat's file cannot be opened as a file: a directory or another
// kind of entry.
int NotAFile(const struct stat& st) {
  return Refuse(S_ISDIR(st.st_mode) ? EISDIR : EACCES);
}

// Where a spelt name is looked at on the host.
struct Place {
  std::string spelt;  // host path of the name as spelt (relative to the
                      // current directory for a bare name)
  std::string upper;  // the same with the last component in capitals
};

Place PlaceOf(const SpeltName& name) {
  Place p;
  p.spelt = name.Host();
  const std::string upper = DosUpper(name.component);
  p.upper = name.directory.empty() ? upper : name.directory + '/' + upper;
  return p;
}

// Whether the directory's listing shows that the name is not there in any
// letters at all. A directory whose names are all found as spelt needs no
// listing, so one is made only when neither spelling stands there; once it is
// kept, it is asked first, which spares new names the look at the spellings.
bool ListedAsAbsent(const SpeltName& name, bool onlyIfKept) {
  const std::optional<bool> may = onlyIfKept ? MayHoldEntryIfKept(name.directory, name.component)
                                             : MayHoldEntry(name.directory, name.component);
  return may.has_value() && !*may;
}

enum class Found { kFile, kNothing, kUndecided };

// What stands at `p`: the spelling wins, then the capitals when nothing at
// all, not even a link to nothing, stands under the spelling. The stat of the
// file found is left in `st` and its path in `path`.
Found FindSpelt(const Place& p, struct stat& st, const std::string*& path) {
  if (::lstat(p.spelt.c_str(), &st) == 0) {
    path = &p.spelt;
    if (S_ISLNK(st.st_mode) && ::stat(p.spelt.c_str(), &st) != 0) return Found::kUndecided;
    return Found::kFile;
  }
  if (errno != ENOENT) return Found::kUndecided;
  if (p.upper != p.spelt && ::stat(p.upper.c_str(), &st) == 0) {
    path = &p.upper;
    return Found::kFile;
  }
  return Found::kNothing;
}

// A file opened for writing must lie inside the name's drive folder after
// links are followed; one outside counts as not there.
int OpenExisting(std::string_view dosName, const std::string& host, const struct stat& st,
                 OpenMode mode) {
  if (!S_ISREG(st.st_mode)) return NotAFile(st);
  if (mode == OpenMode::kReadWrite && (st.st_mode & S_IWUSR) == 0) return Refuse(EACCES);
  const int flags = (mode == OpenMode::kReadWrite ? O_RDWR : O_RDONLY) | O_CLOEXEC;
  const int fd = ::open(host.c_str(), flags);
  if (fd < 0 || mode == OpenMode::kRead) return fd;
  const std::optional<std::string> bound = WriteBoundOf(dosName);
  const std::optional<std::string> real = RealPathOf(fd);
  if (bound && real && LiesInside(*real, *bound)) return fd;
  ::close(fd);
  return Refuse(ENOENT);  // outside the drive: nothing of it
}

// Replaces the file that `st` describes; nothing that is not a writable file.
int Replace(const std::string& host, const struct stat& st) {
  if (!S_ISREG(st.st_mode)) return NotAFile(st);
  if ((st.st_mode & S_IWUSR) == 0) return Refuse(EACCES);  // the DOS read-only attribute
  return ::open(host.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
}

// Creates or truncates the file where the full resolution puts the name.
int CreateResolved(std::string_view dosName) {
  std::optional<ResolvedName> name = ResolveDosName(dosName);
  if (!name) return Refuse(ENOENT);  // an unmapped drive or an unusable name
  struct stat st {};
  if (::stat(name->host.c_str(), &st) == 0) return Replace(name->host.string(), st);
  // The directory's changed time has its listing read again at the next answer.
  return ::open(name->host.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
}

}  // namespace

namespace {

// The descriptor of the existing file, -1 when it cannot be opened; `missing`
// says whether that is because no entry of the name was found.
int OpenOnce(std::string_view dosName, OpenMode mode, bool& missing) {
  missing = true;
  if (std::optional<SpeltName> spelt = SpeltHostName(dosName)) {
    // Not there in any letters: the full resolution could find nothing either.
    if (ListedAsAbsent(*spelt, true)) return Refuse(ENOENT);
    const Place p = PlaceOf(*spelt);
    struct stat st {};
    const std::string* path = nullptr;
    const Found found = FindSpelt(p, st, path);
    if (found == Found::kFile) {
      missing = false;
      return OpenExisting(dosName, *path, st, mode);
    }
    if (found == Found::kNothing && ListedAsAbsent(*spelt, false)) return Refuse(ENOENT);
  }
  std::optional<ResolvedName> name = ResolveDosName(dosName);
  if (!name || !name->exists) return Refuse(ENOENT);
  struct stat st {};
  if (::stat(name->host.c_str(), &st) != 0) return -1;
  missing = false;
  return OpenExisting(dosName, name->host.string(), st, mode);
}

}  // namespace

DosFile DosFile::Open(std::string_view dosName, OpenMode mode) {
  bool missing = false;
  const int fd = OpenOnce(dosName, mode, missing);
  if (fd >= 0 || !missing) return Opened(fd, dosName);
  // Before a file counts as missing, the directories are read afresh once.
  ForgetListings();
  return Opened(OpenOnce(dosName, mode, missing), dosName);
}

DosFile DosFile::Create(std::string_view dosName) {
  if (std::optional<SpeltName> spelt = SpeltHostName(dosName)) {
    const Place p = PlaceOf(*spelt);
    bool isNew = ListedAsAbsent(*spelt, true);
    if (!isNew) {
      // A file that exists as spelt (or in capitals) is replaced without a
      // reading of the directory, which a directory of many files makes long.
      struct stat st {};
      const std::string* path = nullptr;
      const Found found = FindSpelt(p, st, path);
      if (found == Found::kFile) return Opened(Replace(*path, st), dosName);
      isNew = found == Found::kNothing && ListedAsAbsent(*spelt, false);
    }
    if (isNew) {
      // No entry of this name in any letters: a new file, named in capitals
      // as the resolution would name it. Should one appear meanwhile, the
      // resolution below decides after all.
      const char* directory = spelt->directory.empty() ? "." : spelt->directory.c_str();
      struct stat before {};
      const bool statted = ::stat(directory, &before) == 0;
      const int fd = ::open(p.upper.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd >= 0) {
        // The listing takes the new name in rather than being read again.
        struct stat after {};
        if (statted && ::stat(directory, &after) == 0)
          NoteOwnEntry(before, after, DosUpper(spelt->component));
        return Opened(fd, dosName);
      }
    }
  }
  return Opened(CreateResolved(dosName), dosName);
}

size_t DosFile::Read(void* buffer, size_t n) {
  if (fd_ < 0) return 0;
  size_t done = 0;
  char* out = static_cast<char*>(buffer);
  while (done < n) {
    const ssize_t got = ::read(fd_, out + done, n - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) Fail(errno);
    if (got <= 0) break;
    done += static_cast<size_t>(got);
  }
  return done;
}

size_t DosFile::Write(const void* buffer, size_t n) {
  if (fd_ < 0) return 0;
  size_t done = 0;
  const char* in = static_cast<const char*>(buffer);
  while (done < n) {
    const ssize_t put = ::write(fd_, in + done, n - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      Fail(put < 0 ? errno : ENOSPC);
      break;
    }
    done += static_cast<size_t>(put);
  }
  return done;
}

bool DosFile::Seek(uint64_t offset) {
  if (fd_ < 0) return false;
  return ::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) >= 0;
}

std::optional<uint64_t> DosFile::Length() const {
  if (fd_ < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return std::nullopt;
  return static_cast<uint64_t>(st.st_size);
}

bool DosFile::Truncate(uint64_t length) {
  return fd_ >= 0 && ::ftruncate(fd_, static_cast<off_t>(length)) == 0;
}

bool DosFile::Sync() {
  return fd_ >= 0 && ::fsync(fd_) == 0;
}

void DosFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool IsReadOnlyOnHost(std::string_view dosName) {
  std::optional<ResolvedName> name = ResolveDosName(dosName);
  if (!name || !name->exists) return false;
  struct stat st {};
  return ::stat(name->host.c_str(), &st) == 0 && (st.st_mode & S_IWUSR) == 0;
}

}  // namespace tq
