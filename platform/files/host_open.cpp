#include "platform/files/host_open.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos_text.h"

namespace tq {

namespace {

// -1 with errno set to `error`.
int Refuse(int error) {
  errno = error;
  return -1;
}

// Why a stat's file cannot be opened as a file: a directory or another kind
// of entry.
int NotAFile(const struct stat& st) {
  return Refuse(S_ISDIR(st.st_mode) ? EISDIR : EACCES);
}

// Where a spelt name is looked at on the host.
struct Place {
  std::string spelt;  // host path of the name as spelt
  std::string upper;  // the same with the last component in capitals
};

Place PlaceOf(const SpeltName& name) {
  return Place{name.Host(), name.directory + '/' + DosUpper(name.component)};
}

// Whether the directory's listing shows that the name is not there in any
// letters at all. A directory whose names are all found as spelt needs no
// listing, so one is made only when neither spelling stands there; once it is
// kept, it is asked first, which spares new names the look at the spellings.
bool ListedAsAbsent(HostNames& names, const SpeltName& name, bool onlyIfKept) {
  const std::optional<bool> may = names.cache().MayHold(name.directory, name.component, onlyIfKept);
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

// A file opened for writing (or with kReadInside) must lie inside the name's
// drive folder after links are followed; one outside is refused as a link out
// of the drive (EXDEV), and nothing is read or written through it.
int OpenExisting(const HostNames& names, std::string_view dosName, const std::string& host,
                 const struct stat& st, OpenMode mode) {
  if (!S_ISREG(st.st_mode)) return NotAFile(st);
  if (mode == OpenMode::kReadWrite && (st.st_mode & S_IWUSR) == 0) return Refuse(EACCES);
  const int flags = (mode == OpenMode::kReadWrite ? O_RDWR : O_RDONLY) | O_CLOEXEC;
  const int fd = ::open(host.c_str(), flags);
  if (fd < 0 || mode == OpenMode::kRead) return fd;
  const std::optional<std::string> bound = names.WriteBoundOf(dosName);
  const std::optional<std::string> real = RealPathOf(fd);
  if (bound && real && LiesInside(*real, *bound)) return fd;
  ::close(fd);
  return Refuse(EXDEV);
}

// Replaces the file that `st` describes; nothing that is not a writable file
// inside the drive.
int Replace(const HostNames& names, std::string_view dosName, const std::string& host,
            const struct stat& st) {
  const int fd = OpenExisting(names, dosName, host, st, OpenMode::kReadWrite);
  if (fd >= 0 && ::ftruncate(fd, 0) != 0) {
    const int error = errno;
    ::close(fd);
    return Refuse(error);
  }
  return fd;
}

// Whether the host directory `dir`, after links, lies inside the name's
// drive: a new file is made only there.
bool DirectoryInside(const HostNames& names, std::string_view dosName, const std::string& dir) {
  char real[PATH_MAX];
  if (::realpath(dir.c_str(), real) == nullptr) return false;
  const std::optional<std::string> bound = names.WriteBoundOf(dosName);
  return bound && LiesInside(real, *bound);
}

// Creates or truncates the file where the full resolution puts the name.
int CreateResolved(HostNames& names, std::string_view dosName) {
  Result<ResolvedName> name = names.Resolve(dosName);
  if (!name) return Refuse(name.status().hostErrno());
  struct stat st {};
  if (::stat(name->host.c_str(), &st) == 0) return Replace(names, dosName, name->host.string(), st);
  if (::lstat(name->host.c_str(), &st) == 0) return Refuse(ENOENT);  // a link to nowhere
  if (!DirectoryInside(names, dosName, name->host.parent_path().string())) return Refuse(ENOENT);
  return ::open(name->host.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
}

}  // namespace

int OpenHostFile(HostNames& names, std::string_view dosName, OpenMode mode) {
  if (std::optional<SpeltName> spelt = names.Spelt(dosName)) {
    // Not there in any letters: the full resolution could find nothing either.
    if (ListedAsAbsent(names, *spelt, true)) return Refuse(ENOENT);
    const Place p = PlaceOf(*spelt);
    struct stat st {};
    const std::string* path = nullptr;
    const Found found = FindSpelt(p, st, path);
    if (found == Found::kFile) return OpenExisting(names, dosName, *path, st, mode);
    if (found == Found::kNothing && ListedAsAbsent(names, *spelt, false)) return Refuse(ENOENT);
  }
  Result<ResolvedName> name = names.Resolve(dosName);
  if (!name) return Refuse(name.status().hostErrno());
  if (!name->exists) return Refuse(ENOENT);
  struct stat st {};
  if (::stat(name->host.c_str(), &st) != 0) return -1;
  return OpenExisting(names, dosName, name->host.string(), st, mode);
}

int CreateHostFile(HostNames& names, std::string_view dosName) {
  if (std::optional<SpeltName> spelt = names.Spelt(dosName)) {
    const Place p = PlaceOf(*spelt);
    bool isNew = ListedAsAbsent(names, *spelt, true);
    if (!isNew) {
      // A file that exists as spelt (or in capitals) is replaced without a
      // reading of the directory, which a directory of many files makes long.
      struct stat st {};
      const std::string* path = nullptr;
      const Found found = FindSpelt(p, st, path);
      if (found == Found::kFile) return Replace(names, dosName, *path, st);
      isNew = found == Found::kNothing && ListedAsAbsent(names, *spelt, false);
    }
    if (isNew) {
      // No entry of this name in any letters: a new file, named in capitals
      // as the resolution would name it. Should one appear meanwhile, the
      // resolution below decides after all.
      if (!DirectoryInside(names, dosName, spelt->directory)) return Refuse(ENOENT);
      struct stat before {};
      const bool statted = ::stat(spelt->directory.c_str(), &before) == 0;
      const int fd =
          ::open(p.upper.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
      if (fd >= 0) {
        // The listing takes the new name in rather than being read again.
        struct stat after {};
        if (statted && ::stat(spelt->directory.c_str(), &after) == 0)
          names.cache().NoteOwnEntry(before, after, DosUpper(spelt->component));
        return fd;
      }
    }
  }
  return CreateResolved(names, dosName);
}

}  // namespace tq
