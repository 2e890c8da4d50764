// Listings of host directories kept current, so that a DOS name new to a
// directory can be told apart from one that stands there in other letters
// (lease.wp) without reading the whole directory each time.
//
// For each directory looked into, the hashes of its entry names in capitals,
// and the host spelling of the names not in capitals there, are kept and kept
// current through inotify, which reports every change made by any program on
// this machine at the moment it is made (not a change from another machine on
// a network drive: see ForgetListings); the reports are taken in before
// every answer. Whether a path still leads to the listed directory is kept by
// watching every directory on the way for being moved or deleted, so an
// answer costs no stat; a path that runs through a symbolic link is instead
// checked with a stat of the directory for each answer. The directory is not
// held open, since that would keep its deletion from being reported. Without
// inotify (or after its queue overflowed) nothing is kept and the callers read
// the directory afresh.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tq {

// Whether host directory `directory` (a path; empty for the current
// directory) may hold an entry whose name equals `component` without regard
// to case: false only when its listing shows that none is there. nullopt when
// `directory` is not a directory or its listing cannot be kept.
std::optional<bool> MayHoldEntry(const std::string& directory, std::string_view component);
// The same, but nullopt when no listing is kept for `directory` yet, rather
// than reading it: for callers with a cheaper way that works without one.
std::optional<bool> MayHoldEntryIfKept(const std::string& directory, std::string_view component);

// The host spelling in other letters ("lease.wp") of the entry of a kept
// listing of `directory` whose name in capitals is that of `component`;
// nullopt when no listing is kept or it holds no such spelling. The entry may
// be gone since: the caller looks at it before trusting it.
std::optional<std::string> KeptOtherSpelling(const std::string& directory,
                                             std::string_view component);

// While one is held, answers are given as of its taking: the reports are
// taken in once rather than before each answer, so that a search through
// several directories costs one reading of them. A file that this process
// creates meanwhile has the next answer take them in again.
class ListingMoment {
 public:
  ListingMoment();
  ~ListingMoment();
  ListingMoment(const ListingMoment&) = delete;
  ListingMoment& operator=(const ListingMoment&) = delete;
};

// A file was created by this process, which a moment's answers must include.
void NoteCreatedFile();

// Drops every kept listing, so that the next answers read the directories
// afresh. A caller does so once before it reports a name missing: a change
// that no report tells of (made by another machine on a network drive, or a
// mount over a listed path) is seen only by a new reading.
void ForgetListings();

}  // namespace tq
