// Reading host directories for DOS names: the host spelling of an entry that
// matches a DOS name without regard to case, and a walk over a directory's
// entries.
//
// A name is first tried as it is spelt and in capitals, with one stat each.
// Only when both miss can an entry in other letters (lease.wp) exist, and
// finding that out would mean reading the whole directory for every new name.
// So for each directory looked into, the hashes of its entry names in capitals
// are kept and kept current through inotify, which reports every change made
// by any program at the moment it is made; a miss then costs a look into that
// set. Without inotify (or after its queue overflowed) the directory is read
// afresh, as before.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tq {

// The host name of the entry of `dir` whose name equals `dosComponent` without
// regard to case (an exact match wins), or nullopt.
std::optional<std::string> MatchHostEntry(const std::filesystem::path& dir,
                                          std::string_view dosComponent);

// Whether the host directory `dir` may hold an entry whose name equals
// `dosComponent` without regard to case: false only when its listing, kept
// current, shows that none is there; nullopt when `dir` is not a directory or
// its listing cannot be kept. Costs a stat of `dir`, and a directory read the
// first time.
std::optional<bool> MayHoldEntry(const std::string& dir, std::string_view dosComponent);

// Calls `visit` with each entry name of `dir` (without "." and ".."), read
// afresh, until it returns false. False when the directory cannot be read.
bool ForEachHostEntry(const std::filesystem::path& dir,
                      const std::function<bool(const std::string&)>& visit);

}  // namespace tq
