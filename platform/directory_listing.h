// The directory cache (directory_cache.h) that the DOS name functions of this
// folder consult. It is still one per process, until the file-system
// environment that owns one is passed down to them; its lifetime is stated by
// ForgetListings, which the programs call once before they report a name
// missing, after every error box and after every child run. Every answer is
// checked with a stat of the directory, so a change by another program or
// machine is seen without notification.
#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>
#include <string_view>

namespace tq {

// DirectoryCache::MayHold of the process's cache.
std::optional<bool> MayHoldEntry(const std::string& directory, std::string_view component);
// The same, but nullopt when no trusted listing is kept for `directory`,
// rather than reading it: for callers with a cheaper way that works without.
std::optional<bool> MayHoldEntryIfKept(const std::string& directory, std::string_view component);

// DirectoryCache::OtherSpelling of the process's cache.
std::optional<std::string> KeptOtherSpelling(const std::string& directory,
                                             std::string_view component);

// DirectoryCache::NoteOwnEntry of the process's cache: this process renamed
// or created `name` in the directory whose stat went from `before` to `after`.
void NoteOwnEntry(const struct stat& before, const struct stat& after, std::string_view name);

// Drops every kept listing, so that the next answers read the directories
// afresh.
void ForgetListings();

}  // namespace tq
