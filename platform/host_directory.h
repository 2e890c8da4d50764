// Reading host directories for DOS names: the host spelling of an entry that
// matches a DOS name without regard to case, and a directory's entry names.
//
// Listings are remembered per directory and used again only while the
// directory's modification time is unchanged and the listing was taken well
// after that time (a change within the kernel's coarse clock tick could
// otherwise go unseen), so a lookup costs a stat, not a rescan, and a change
// made by another program is always seen.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tq {

// The host name of the entry of `dir` whose name equals `dosComponent` without
// regard to case (an exact match wins), or nullopt.
std::optional<std::string> MatchHostEntry(const std::filesystem::path& dir,
                                          std::string_view dosComponent);

// The names in `dir` (without "." and ".."), or nullptr when it cannot be read.
std::shared_ptr<const std::vector<std::string>> ListHostDirectory(const std::filesystem::path& dir);

}  // namespace tq
