/*
 * Passes each call to one process-wide directory cache, with its mutex held until the cache has
 * answered. Answers leave as copies, so nothing points into a listing that another thread may
 * replace or drop once the lock is released. A directory is also read under that lock, so other
 * callers wait for the reading.
 */
#include "platform/directory_listing.h"

#include <mutex>

#include "platform/directory_cache.h"

namespace tq {

namespace {

struct SharedCache {
  std::mutex mutex;
  DirectoryCache cache;
};

SharedCache& Shared() {
  // Constructed on the first call; C++ makes concurrent first callers wait for it.
  static SharedCache shared;
  return shared;
}

}  // namespace

std::optional<bool> MayHoldEntry(const std::string& directory, std::string_view component) {
  SharedCache& s = Shared();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.cache.MayHold(directory, component);
}

std::optional<bool> MayHoldEntryIfKept(const std::string& directory, std::string_view component) {
  SharedCache& s = Shared();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.cache.MayHold(directory, component, true);
}

std::optional<std::string> KeptOtherSpelling(const std::string& directory,
                                             std::string_view component) {
  SharedCache& s = Shared();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.cache.OtherSpelling(directory, component);
}

void NoteOwnEntry(const struct stat& before, const struct stat& after, std::string_view name) {
  SharedCache& s = Shared();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.cache.NoteOwnEntry(before, after, name);
}

void ForgetListings() {
  SharedCache& s = Shared();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.cache.Reset();
}

}  // namespace tq
