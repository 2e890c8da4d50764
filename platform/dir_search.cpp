#include "platform/dir_search.h"

#include <sys/stat.h>
#include <time.h>

#include <array>

#include "platform/directory_listing.h"
#include "platform/dos_name.h"
#include "platform/host_directory.h"

namespace tq {

namespace fs = std::filesystem;

namespace {

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

// The 8 + 3 padded form of a name or a pattern; '*' fills the rest of its
// field with '?'. Returns false for what cannot be a DOS name.
bool PaddedForm(std::string_view name, bool isPattern, std::array<char, 11>& out) {
  out.fill(' ');
  if (name == "." || name == "..") {
    out[0] = '.';
    if (name.size() == 2) out[1] = '.';
    return true;
  }
  const size_t dot = name.find('.');
  std::string_view base = name.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  if (ext.find('.') != std::string_view::npos) return false;
  auto fill = [isPattern](std::string_view field, char* dst, size_t width) {
    for (size_t i = 0; i < field.size(); ++i) {
      char c = field[i];
      if (isPattern && c == '*') {
        for (size_t k = i; k < width; ++k) dst[k] = '?';
        return true;
      }
      if (i >= width) return isPattern;  // DOS cuts an over-long pattern field
      dst[i] = DosUpper(c);
    }
    return true;
  };
  if (!isPattern && (base.empty() || base.size() > 8 || ext.size() > 3)) return false;
  if (!isPattern) {
    for (unsigned char c : name) {
      if (c < 0x21 || c >= 0x7F) return false;
      if (std::string_view("\"*+,/:;<=>?[\\]|").find(static_cast<char>(c)) !=
          std::string_view::npos)
        return false;
    }
  }
  return fill(base, out.data(), 8) && fill(ext, out.data() + 8, 3);
}

bool HasWildcard(std::string_view s) {
  return s.find_first_of("*?") != std::string_view::npos;
}

int64_t Nanoseconds(const struct timespec& t) {
  return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// The attributes of a host file whose stat is `st`, or nullopt when a search
// with `attributeMask` does not see it.
std::optional<uint8_t> AttributesOf(const struct stat& st, uint8_t attributeMask) {
  uint8_t attributes = 0;
  if (S_ISDIR(st.st_mode)) {
    attributes = attr::kDirectory;
  } else if (S_ISREG(st.st_mode)) {
    attributes = attr::kArchive;
  } else {
    return std::nullopt;  // devices, sockets: not DOS files
  }
  if ((st.st_mode & S_IWUSR) == 0) attributes |= attr::kReadOnly;
  const uint8_t special = attr::kDirectory | attr::kHidden | attr::kSystem;
  if ((attributes & special & ~attributeMask) != 0) return std::nullopt;
  return attributes;
}

// The entry of a host file whose stat is `st`.
std::optional<DirEntry> EntryOf(const fs::path& host, std::string_view dosName,
                                const struct stat& st, uint8_t attributeMask) {
  const std::optional<uint8_t> attributes = AttributesOf(st, attributeMask);
  if (!attributes) return std::nullopt;
  DirEntry e;
  e.name = DosUpper(dosName);
  e.host = host;
  e.attributes = *attributes;
  if (S_ISREG(st.st_mode))
    e.size = st.st_size > 0xFFFFFFFFLL ? 0xFFFFFFFFu : static_cast<uint32_t>(st.st_size);
  e.modifiedNs = Nanoseconds(st.st_mtim);
  e.time = DosTimeWord(st.st_mtim.tv_sec);
  e.date = DosDateWord(st.st_mtim.tv_sec);
  return e;
}

std::optional<DirEntry> MakeEntry(const fs::path& host, std::string_view dosName,
                                  uint8_t attributeMask) {
  struct stat st {};
  if (::stat(host.c_str(), &st) != 0) return std::nullopt;
  return EntryOf(host, dosName, st, attributeMask);
}

// The directory part of a pattern (with its trailing separator or drive) and
// its last component.
struct SplitPattern {
  std::string_view directory;
  std::string_view name;
};

SplitPattern Split(std::string_view pattern) {
  size_t cut = 0;
  for (size_t i = 0; i < pattern.size(); ++i)
    if (IsSeparator(pattern[i]) || (i == 1 && pattern[i] == ':')) cut = i + 1;
  return {pattern.substr(0, cut), pattern.substr(cut)};
}

// Whether a pattern is a plain name, without wildcards: one lookup decides.
bool IsPlainName(const SplitPattern& split) {
  for (char c : split.name)
    if (c == '*' || c == '?') return false;
  return split.name != "." && split.name != "..";
}

// A plain name looked up where its spelling leads: the directory's kept
// listing, then one stat of the file when the listing may hold it. nullopt
// when that cannot decide (the directory is spelt otherwise on the host, the
// listing is not kept, the file exists only in other letters); the full
// resolution then answers. Otherwise whether the name was found; its entry is
// added to `found` when that is given.
std::optional<bool> LookUpAsSpelt(SpeltName spelt, uint8_t attributeMask,
                                  std::vector<DirEntry>* found) {
  const std::optional<bool> may = MayHoldEntry(spelt.directory, spelt.component);
  if (!may) return std::nullopt;
  if (!*may) return false;
  // The host path is built in the directory's own string, which has room.
  const bool inCurrentDirectory = spelt.directory.empty();
  const size_t directoryLength = spelt.directory.size();
  std::string& spelling = spelt.directory;
  if (!inCurrentDirectory) spelling += '/';
  spelling += spelt.component;
  struct stat st {};
  if (::stat(spelling.c_str(), &st) != 0) {
    // Not as spelt: in other letters, the kept listing knows the host's spelling.
    const std::string directory = spelling.substr(0, directoryLength);
    const std::optional<std::string> other = KeptOtherSpelling(directory, spelt.component);
    if (!other) return std::nullopt;
    spelling = inCurrentDirectory ? *other : directory + '/' + *other;
    if (::stat(spelling.c_str(), &st) != 0) return std::nullopt;
    spelt.component = *other;
  }
  std::array<char, 11> have{};
  if (!PaddedForm(spelt.component, false, have) || !AttributesOf(st, attributeMask)) return false;
  if (found != nullptr) {
    fs::path host = spelling;
    if (inCurrentDirectory) {
      std::error_code ec;
      host = fs::current_path(ec) / spelt.component;
      if (ec) return std::nullopt;
    }
    if (auto e = EntryOf(host, spelt.component, st, attributeMask)) found->push_back(std::move(*e));
  }
  return true;
}

// A pattern that names one plain name, looked up where its spelling leads
// (LookUpAsSpelt); nullopt when only the full search can tell.
std::optional<bool> LookUpPlainName(std::string_view pattern, const SplitPattern& split,
                                    uint8_t attributeMask, std::vector<DirEntry>* found) {
  if (!IsPlainName(split)) return std::nullopt;
  std::optional<SpeltName> spelt = SpeltHostName(pattern);
  if (!spelt) return std::nullopt;
  return LookUpAsSpelt(std::move(*spelt), attributeMask, found);
}

// Searches; stops after the first match when `firstOnly`.
std::vector<DirEntry> Search(std::string_view pattern, uint8_t attributeMask, bool firstOnly) {
  std::vector<DirEntry> found;
  if (pattern.empty() || IsSeparator(pattern.back())) return found;
  SplitPattern split = Split(pattern);
  std::array<char, 11> want{};
  if (!PaddedForm(split.name, true, want)) return found;
  if (LookUpPlainName(pattern, split, attributeMask, &found).has_value()) return found;

  std::string dirName = split.directory.empty() ? std::string(".") : std::string(split.directory);
  if (dirName.size() == 2 && dirName[1] == ':') dirName += '\\';
  std::optional<ResolvedName> dir = ResolveDosName(dirName);
  if (!dir || !dir->exists) return found;
  std::error_code ec;
  if (!fs::is_directory(dir->host, ec)) return found;

  if (!HasWildcard(split.name)) {
    // A plain name: one lookup, no scan of the directory.
    if (split.name == "." || split.name == "..") {
      // handled by the scan below
    } else {
      std::optional<std::string> host = MatchHostEntry(dir->host, split.name);
      std::array<char, 11> have{};
      if (host && PaddedForm(*host, false, have)) {
        if (auto e = MakeEntry(dir->host / *host, *host, attributeMask)) found.push_back(*e);
      }
      return found;
    }
  }

  auto matches = [&want](const std::array<char, 11>& have) {
    for (size_t i = 0; i < 11; ++i)
      if (want[i] != '?' && want[i] != have[i]) return false;
    return true;
  };

  // "." and ".." stand in every directory but a drive's root, as in DOS.
  std::optional<ResolvedName> self = ResolveDosName(dirName);
  std::optional<ResolvedName> parent = ResolveDosName(dirName + "..");
  const bool isRoot = parent && self && parent->host == self->host;
  if (!isRoot && (attributeMask & attr::kDirectory)) {
    for (std::string_view dots : {std::string_view("."), std::string_view("..")}) {
      std::array<char, 11> have{};
      PaddedForm(dots, false, have);
      if (!matches(have)) continue;
      if (auto e =
              MakeEntry(dots == "." ? dir->host : dir->host.parent_path(), dots, attributeMask)) {
        e->name = std::string(dots);
        found.push_back(*e);
        if (firstOnly) return found;
      }
    }
  }

  ForEachHostEntry(dir->host, [&](const std::string& name) {
    if (name.empty() || name[0] == '.') return true;
    std::array<char, 11> have{};
    if (!PaddedForm(name, false, have) || !matches(have)) return true;
    if (auto e = MakeEntry(dir->host / name, name, attributeMask)) {
      found.push_back(*e);
      if (firstOnly) return false;
    }
    return true;
  });
  return found;
}

}  // namespace

bool MatchesDosPattern(std::string_view name, std::string_view pattern) {
  std::array<char, 11> have{}, want{};
  if (!PaddedForm(name, false, have) || !PaddedForm(pattern, true, want)) return false;
  for (size_t i = 0; i < 11; ++i)
    if (want[i] != '?' && want[i] != have[i]) return false;
  return true;
}

std::optional<DirEntry> FindFirst(std::string_view dosPattern, uint8_t attributeMask) {
  std::vector<DirEntry> found = Search(dosPattern, attributeMask, true);
  if (found.empty()) return std::nullopt;
  return std::move(found.front());
}

std::vector<DirEntry> FindAll(std::string_view dosPattern, uint8_t attributeMask) {
  return Search(dosPattern, attributeMask, false);
}

bool AnyEntry(std::string_view dosPattern, uint8_t attributeMask) {
  if (dosPattern.empty() || IsSeparator(dosPattern.back())) return false;
  const SplitPattern split = Split(dosPattern);
  std::array<char, 11> want{};
  if (!PaddedForm(split.name, true, want)) return false;
  const std::optional<bool> decided = LookUpPlainName(dosPattern, split, attributeMask, nullptr);
  return decided.has_value() ? *decided : FindFirst(dosPattern, attributeMask).has_value();
}

uint16_t DosTimeWord(int64_t unixSeconds) {
  time_t t = static_cast<time_t>(unixSeconds);
  struct tm tm {};
  if (::localtime_r(&t, &tm) == nullptr) return 0;
  return static_cast<uint16_t>(tm.tm_hour << 11 | tm.tm_min << 5 | tm.tm_sec / 2);
}

uint16_t DosDateWord(int64_t unixSeconds) {
  time_t t = static_cast<time_t>(unixSeconds);
  struct tm tm {};
  if (::localtime_r(&t, &tm) == nullptr) return 0;
  int year = tm.tm_year + 1900 - 1980;
  if (year < 0) year = 0;
  if (year > 127) year = 127;
  return static_cast<uint16_t>(year << 9 | (tm.tm_mon + 1) << 5 | tm.tm_mday);
}

}  // namespace tq
