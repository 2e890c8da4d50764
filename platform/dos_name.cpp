#include "platform/dos_name.h"

#include <limits.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "platform/host_directory.h"

namespace tq {

namespace fs = std::filesystem;

namespace {

// Drive folders in their canonical form, one per letter, remembered with the
// variable's value they were made from, so that a name costs no path walk and
// no allocation for its drive.
class CanonicalFolders {
 public:
  // Appends the folder of drive `index` (0 for A:), whose variable holds
  // `value`, to `out`.
  void Append(int index, const char* value, std::string& out) {
    std::lock_guard<std::mutex> lock(mutex_);
    Known& known = known_[static_cast<size_t>(index)];
    if (!known.canonical || known.value != value) {
      std::error_code ec;
      const fs::path folder = fs::canonical(fs::path(value), ec);
      if (ec) {  // not there yet: ask again next time
        known.canonical = false;
        out += fs::path(value).lexically_normal().string();
        return;
      }
      known.value = value;
      known.folder = folder.string();
      known.canonical = true;
    }
    out += known.folder;
  }

 private:
  struct Known {
    std::string value;
    std::string folder;
    bool canonical = false;
  };
  std::mutex mutex_;
  std::array<Known, 26> known_;
};

CanonicalFolders& Folders() {
  static CanonicalFolders folders;
  return folders;
}

// Appends the host folder of a drive letter to `out`; false when the letter
// is not mapped.
bool AppendDriveFolder(char letter, std::string& out) {
  letter = DosUpper(letter);
  if (letter < 'A' || letter > 'Z') return false;
  char variable[] = "TQ_DRIVE_?";
  variable[sizeof variable - 2] = letter;
  const char* value = std::getenv(variable);
  if (value == nullptr || *value == '\0') return false;
  Folders().Append(letter - 'A', value, out);
  return true;
}

}  // namespace

std::optional<fs::path> DriveFolder(char letter) {
  std::string folder;
  if (!AppendDriveFolder(letter, folder)) return std::nullopt;
  return fs::path(folder);
}

namespace {

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

// The drive folder that holds `dir`, or the host root when none does: where a
// rooted name without a drive starts, and how far ".." can climb.
fs::path RootOf(const fs::path& dir) {
  fs::path best = "/";
  size_t bestLength = 0;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    std::optional<fs::path> folder = DriveFolder(letter);
    if (!folder) continue;
    const std::string f = folder->string();
    const std::string d = dir.string();
    const bool inside = d == f || (d.size() > f.size() && d.compare(0, f.size(), f) == 0 &&
                                   (f.back() == '/' || d[f.size()] == '/'));
    if (inside && f.size() > bestLength) {
      best = *folder;
      bestLength = f.size();
    }
  }
  return best;
}

}  // namespace

std::optional<std::string> WriteBoundOf(std::string_view dosName) {
  if (dosName.size() >= 2 && dosName[1] == ':') {
    std::string folder;
    if (!AppendDriveFolder(dosName[0], folder)) return std::nullopt;
    return folder;
  }
  char cwd[PATH_MAX];
  if (::getcwd(cwd, sizeof cwd) == nullptr) return std::nullopt;
  return RootOf(cwd).string();
}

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
  if (n <= 0 || static_cast<size_t>(n) >= sizeof target) return std::nullopt;
  return std::string(target, static_cast<size_t>(n));
}

std::optional<SpeltName> SpeltHostName(std::string_view dosName) {
  if (dosName.empty() || dosName.find('\0') != std::string_view::npos) return std::nullopt;
  std::string_view rest = dosName;
  SpeltName out;
  if (rest.size() >= 2 && rest[1] == ':') {
    out.directory.reserve(64 + rest.size());
    if (!AppendDriveFolder(rest[0], out.directory)) return std::nullopt;
    rest.remove_prefix(2);
    if (!rest.empty() && IsSeparator(rest.front())) rest.remove_prefix(1);
  } else {
    if (IsSeparator(rest.front())) return std::nullopt;  // the root depends on the current drive
    const size_t separator = rest.find_first_of("\\/");
    if (separator == std::string_view::npos) {
      // A bare name in the current directory, which it reaches as it stands.
      if (rest == "." || rest == "..") return std::nullopt;
      out.component = std::string(rest);
      return out;
    }
    char cwd[PATH_MAX];
    if (::getcwd(cwd, sizeof cwd) == nullptr) return std::nullopt;
    out.directory = cwd;
  }
  if (!out.directory.empty() && out.directory.back() == '/') out.directory.pop_back();
  if (out.directory.empty()) return std::nullopt;  // the host root: left to the resolution
  for (;;) {
    size_t j = 0;
    while (j < rest.size() && !IsSeparator(rest[j])) ++j;
    const std::string_view part = rest.substr(0, j);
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

std::optional<ResolvedName> ResolveDosName(std::string_view dosName) {
  if (dosName.empty() || dosName.find('\0') != std::string_view::npos) return std::nullopt;

  fs::path root;
  std::vector<std::string> stack;  // components below the root, host spelling
  std::string_view rest = dosName;
  if (rest.size() >= 2 && rest[1] == ':') {
    std::optional<fs::path> folder = DriveFolder(rest[0]);
    if (!folder) return std::nullopt;
    root = *folder;
    rest.remove_prefix(2);
    // "C:NAME" would be relative to the drive's current directory; the drive
    // root stands in for it, since the host keeps no such directory.
  } else {
    std::error_code ec;
    fs::path cwd = fs::current_path(ec);
    if (ec) return std::nullopt;
    root = RootOf(cwd);
    if (rest.empty() || !IsSeparator(rest.front())) {
      // The current directory lies under the root (RootOf made sure); its
      // components exist as spelt, so they need no matching.
      const std::string below =
          cwd.string().substr(std::min(root.string().size(), cwd.string().size()));
      for (const fs::path& part : fs::path(below))
        if (part != "." && part != "/" && !part.empty()) stack.push_back(part.string());
    }
  }

  bool exists = true;
  size_t i = 0;
  while (i <= rest.size()) {
    size_t j = i;
    while (j < rest.size() && !IsSeparator(rest[j])) ++j;
    std::string_view part = rest.substr(i, j - i);
    i = j + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!stack.empty()) stack.pop_back();
      continue;
    }
    if (exists) {
      fs::path dir = root;
      for (const std::string& s : stack) dir /= s;
      std::optional<std::string> match = MatchHostEntry(dir, part);
      if (match) {
        stack.push_back(*match);
        continue;
      }
      exists = false;
    }
    stack.push_back(DosUpper(part));
  }

  ResolvedName out;
  out.host = root;
  for (const std::string& s : stack) out.host /= s;
  out.exists = exists;
  out.root = std::move(root);
  return out;
}

}  // namespace tq
