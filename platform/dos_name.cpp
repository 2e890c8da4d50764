#include "platform/dos_name.h"

#include <sys/stat.h>
#include <time.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/host_directory.h"

namespace tq {

namespace fs = std::filesystem;

std::string DosUpper(std::string_view name) {
  std::string out(name);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

std::optional<fs::path> DriveFolder(char letter) {
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  if (letter < 'A' || letter > 'Z') return std::nullopt;
  const std::string variable = std::string("TQ_DRIVE_") + letter;
  const char* value = std::getenv(variable.c_str());
  if (value == nullptr || *value == '\0') return std::nullopt;
  std::error_code ec;
  fs::path folder = fs::weakly_canonical(fs::path(value), ec);
  if (ec) folder = fs::path(value);
  return folder;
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
      for (const fs::path& part : fs::relative(cwd, root))
        if (part != ".") stack.push_back(part.string());
    }
  }

  bool exists = true;
  bool sawComponent = false;
  size_t i = 0;
  while (i <= rest.size()) {
    size_t j = i;
    while (j < rest.size() && !IsSeparator(rest[j])) ++j;
    std::string_view part = rest.substr(i, j - i);
    i = j + 1;
    if (part.empty() || part == ".") continue;
    sawComponent = true;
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
  (void)sawComponent;

  ResolvedName out;
  out.host = root;
  for (const std::string& s : stack) out.host /= s;
  out.exists = exists;
  return out;
}

}  // namespace tq
