// Reading host directories for DOS names: the host spelling of an entry that
// matches a DOS name without regard to case, and a walk over a directory's
// entries.
//
// A name is first tried as it is spelt and in capitals, with one stat each.
// Only when both miss can an entry in other letters (lease.wp) exist; the
// directory's kept listing (directory_listing.h) then tells whether one can,
// and only then is the directory read.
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

// Calls `visit` with each entry name of `dir` (without "." and ".."), read
// afresh, until it returns false. False when the directory cannot be read.
bool ForEachHostEntry(const std::filesystem::path& dir,
                      const std::function<bool(const std::string&)>& visit);

}  // namespace tq
