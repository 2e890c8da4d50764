// Listings of host directories, so that a DOS name new to a directory can be
// told apart from one that stands there in other letters (lease.wp) without
// reading the whole directory each time.
//
// Per directory: the hashes of its entry names in capitals, the host spelling
// of the names not in capitals, and the directory's identity (device, inode)
// and modification time when it was read. A listing is trusted while a stat of
// the directory shows the same identity and modification time, and only when
// it was read later than that time by more than the file system's time
// granularity; otherwise a change in the same tick could hide behind the
// unchanged time, and the directory is read again. No change notification is
// used: none exists on network drives. What this process itself creates or
// renames into a directory is added to its listing (NoteOwnEntry), which is
// trusted from then on, so that its own writes do not cost a reading each;
// another program's change that leaves no trace in the directory's time
// (made in the tick of such a write, or of the reading before it) is then
// seen only by a new reading, which callers make before they report a name
// missing (Reset).
//
// A reading also notes the temporaries that killed runs of this machine left
// in the directory, for the next replacement there to remove.
//
// The cache lives as long as its owner keeps it and holds nothing but what the
// file system would answer again; failures show as nullopt (not a directory,
// cannot be read), and the caller then reads the directory itself.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/files/name_hashes.h"

namespace tq {

class DirectoryCache {
 public:
  DirectoryCache() = default;
  DirectoryCache(const DirectoryCache&) = delete;
  DirectoryCache& operator=(const DirectoryCache&) = delete;

  // Whether host directory `directory` (a path; empty for the current
  // directory) may hold an entry whose name equals `component` without regard
  // to case: false only when its listing shows that none is there. nullopt
  // when it is not a directory or cannot be read, and, when `onlyIfKept`,
  // when no trusted listing is kept (rather than reading one).
  std::optional<bool> MayHold(const std::string& directory, std::string_view component,
                              bool onlyIfKept = false);

  // The host spelling in other letters ("lease.wp") of the entry of
  // `directory` whose name in capitals is that of `component`, from its
  // listing (read when none is trusted); nullopt when there is no such
  // spelling or the directory cannot be read. The caller looks at the entry
  // before trusting it.
  std::optional<std::string> OtherSpelling(const std::string& directory,
                                           std::string_view component);

  // This process put entry `name` into the directory whose stat was `before`
  // just ahead of the change and is `after` now: a listing that was current at
  // `before` takes the name in and stays trusted.
  void NoteOwnEntry(const struct stat& before, const struct stat& after, std::string_view name);

  // The identity and modification time of `directory` as its trusted listing
  // last saw them (at the last answer about it), in `out`; false when no
  // trusted listing is kept.
  bool KnownState(const std::string& directory, struct stat& out) const;

  // The temporaries of killed runs of this machine (temporary_names.h) that
  // the last reading of `directory` saw, handed over once.
  std::vector<std::string> TakeLeftBehind(const std::string& directory);

  // Drops every listing: the next answers read the directories afresh.
  void Reset() { listings_.clear(); }

  // How many times a directory was read: the cost the cache is there to save.
  size_t reads() const { return reads_; }

 private:
  struct Listing {
    dev_t device = 0;
    ino_t inode = 0;
    struct timespec modified {};
    bool settled = false;  // read more than the granularity after `modified`
    NameHashes names;
    // Names not in capitals there, by their capitals; this program's own
    // files, in capitals, take no room.
    std::unordered_map<std::string, std::string> otherLetters;
    std::vector<std::string> leftBehind;  // temporaries of killed runs
    void Add(std::string_view name);
  };

  // The trusted listing of `directory`, read when there is none; nullptr when
  // it cannot be had (or, with `onlyIfKept`, is not kept and trusted).
  Listing* ListingOf(const std::string& directory, bool onlyIfKept);
  bool Read(const std::string& path, const struct stat& st, Listing& listing);

  std::unordered_map<std::string, Listing> listings_;  // by the path as given
  size_t reads_ = 0;
};

}  // namespace tq
