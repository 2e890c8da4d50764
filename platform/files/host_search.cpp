#include "platform/files/host_search.h"

#include <sys/stat.h>

#include <cerrno>

#include "platform/dos_text.h"
#include "platform/files/dos_pattern.h"

namespace tq {

namespace {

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
std::optional<DirEntry> EntryOf(std::string_view dosName, const struct stat& st,
                                uint8_t attributeMask) {
  const std::optional<uint8_t> attributes = AttributesOf(st, attributeMask);
  if (!attributes) return std::nullopt;
  DirEntry e;
  e.name = DosUpper(dosName);
  e.attributes = *attributes;
  if (S_ISREG(st.st_mode))
    e.size = st.st_size > 0xFFFFFFFFLL ? 0xFFFFFFFFu : static_cast<uint32_t>(st.st_size);
  e.modifiedNs = Nanoseconds(st.st_mtim);
  e.time = DosTimeWord(st.st_mtim.tv_sec);
  e.date = DosDateWord(st.st_mtim.tv_sec);
  return e;
}

std::optional<DirEntry> MakeEntry(const std::string& host, std::string_view dosName,
                                  uint8_t attributeMask) {
  struct stat st {};
  if (::stat(host.c_str(), &st) != 0) return std::nullopt;
  return EntryOf(dosName, st, attributeMask);
}

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

// Whether a pattern is a plain name, without wildcards: one lookup decides.
bool IsPlainName(const SplitPattern& split) {
  return !HasWildcard(split.name) && split.name != "." && split.name != "..";
}

// A plain name looked up where its spelling leads: the directory's kept
// listing, then one stat of the file when the listing may hold it. nullopt
// when that cannot decide (the directory is spelt otherwise on the host, the
// file exists only in other letters unknown to the listing); the full
// resolution then answers. Otherwise whether the name was found; its entry is
// added to `found` when that is given.
std::optional<bool> LookUpAsSpelt(HostNames& names, SpeltName spelt, uint8_t attributeMask,
                                  std::vector<DirEntry>* found) {
  const std::optional<bool> may = names.cache().MayHold(spelt.directory, spelt.component);
  if (!may) return std::nullopt;
  if (!*may) return false;
  // The host path is built in the directory's own string, which has room.
  const size_t directoryLength = spelt.directory.size();
  std::string& spelling = spelt.directory;
  spelling += '/';
  spelling += spelt.component;
  struct stat st {};
  if (::stat(spelling.c_str(), &st) != 0) {
    // Not as spelt: in other letters, the kept listing knows the host's spelling.
    const std::string directory = spelling.substr(0, directoryLength);
    const std::optional<std::string> other =
        names.cache().OtherSpelling(directory, spelt.component);
    if (!other) return std::nullopt;
    spelling = directory + '/' + *other;
    if (::stat(spelling.c_str(), &st) != 0) return std::nullopt;
    spelt.component = *other;
  }
  PaddedName have{};
  if (!PaddedForm(spelt.component, false, have) || !AttributesOf(st, attributeMask)) return false;
  if (found != nullptr) {
    if (auto e = EntryOf(spelt.component, st, attributeMask)) found->push_back(std::move(*e));
  }
  return true;
}

std::optional<bool> LookUpPlainName(HostNames& names, std::string_view pattern,
                                    const SplitPattern& split, uint8_t attributeMask,
                                    std::vector<DirEntry>* found) {
  if (!IsPlainName(split)) return std::nullopt;
  std::optional<SpeltName> spelt = names.Spelt(pattern);
  if (!spelt) return std::nullopt;
  return LookUpAsSpelt(names, std::move(*spelt), attributeMask, found);
}

Result<std::vector<DirEntry>> Search(HostNames& names, std::string_view pattern,
                                     uint8_t attributeMask, bool firstOnly) {
  std::vector<DirEntry> found;
  if (pattern.empty() || IsSeparator(pattern.back())) return found;
  SplitPattern split = Split(pattern);
  PaddedName want{};
  if (!PaddedForm(split.name, true, want)) return found;
  if (LookUpPlainName(names, pattern, split, attributeMask, &found).has_value()) return found;

  std::string dirName = split.directory.empty() ? std::string(".") : std::string(split.directory);
  if (dirName.size() == 2 && dirName[1] == ':') dirName += '\\';
  Result<ResolvedName> dir = names.Resolve(dirName);
  if (!dir) return dir.status();
  struct stat dirStat {};
  if (!dir->exists || ::stat(dir->host.c_str(), &dirStat) != 0)
    return Status::Failure(pattern, ENOENT);
  if (!S_ISDIR(dirStat.st_mode)) return Status::Failure(pattern, ENOTDIR);
  const std::string dirHost = dir->host.string();

  if (IsPlainName(split)) {
    // One lookup, no scan of the directory.
    std::optional<std::string> host = names.MatchEntry(dirHost, split.name);
    PaddedName have{};
    if (host && PaddedForm(*host, false, have)) {
      if (auto e = MakeEntry(dirHost + '/' + *host, *host, attributeMask)) found.push_back(*e);
    }
    return found;
  }

  // "." and ".." stand in every directory but a drive's root, as in DOS.
  const bool isRoot = dir->host == dir->root || dir->host == "/";
  if (!isRoot && (attributeMask & attr::kDirectory)) {
    for (std::string_view dots : {std::string_view("."), std::string_view("..")}) {
      PaddedName have{};
      PaddedForm(dots, false, have);
      if (!PaddedMatch(have, want)) continue;
      const std::string host = dots == "." ? dirHost : dir->host.parent_path().string();
      if (auto e = MakeEntry(host, dots, attributeMask)) {
        e->name = std::string(dots);
        found.push_back(*e);
        if (firstOnly) return found;
      }
    }
  }

  const bool readable = ForEachHostEntry(dirHost, [&](const std::string& name) {
    if (name.empty() || name[0] == '.') return true;
    PaddedName have{};
    if (!PaddedForm(name, false, have) || !PaddedMatch(have, want)) return true;
    if (auto e = MakeEntry(dirHost + '/' + name, name, attributeMask)) {
      found.push_back(*e);
      if (firstOnly) return false;
    }
    return true;
  });
  if (!readable) return Status::Failure(pattern, errno != 0 ? errno : EACCES);
  return found;
}

}  // namespace

Result<std::vector<DirEntry>> SearchHost(HostNames& names, std::string_view dosPattern,
                                         uint8_t attributeMask, bool firstOnly) {
  return Search(names, dosPattern, attributeMask, firstOnly);
}

bool AnyHostEntry(HostNames& names, std::string_view dosPattern, uint8_t attributeMask) {
  if (dosPattern.empty() || IsSeparator(dosPattern.back())) return false;
  const SplitPattern split = Split(dosPattern);
  PaddedName want{};
  if (!PaddedForm(split.name, true, want)) return false;
  const std::optional<bool> decided =
      LookUpPlainName(names, dosPattern, split, attributeMask, nullptr);
  if (decided.has_value()) return *decided;
  Result<std::vector<DirEntry>> found = Search(names, dosPattern, attributeMask, true);
  return found && !found->empty();
}

}  // namespace tq
